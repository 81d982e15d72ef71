import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import globals from './eslint-globals.js';

export default tseslint.config(
  { ignores: ['node_modules', '.cache', '.data', 'update-server'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
    },
  },
  {
    files: ['public/**/*.js'],
    languageOptions: { globals: globals.browser, sourceType: 'script' },
  },
);
