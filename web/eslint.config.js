import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import { importX, createNodeResolver } from 'eslint-plugin-import-x';

/** The client's layers, outermost first: each may import only the layers after it. */
const LAYERS = ['ui', 'voice', 'services', 'host'];
/** The features of the screen; one reaches another only through that one's index. */
const UI_FEATURES = ['debug', 'main', 'onboarding', 'ptt', 'settings', 'shell', 'update', 'voice'];

const TESTS = ['**/*.test.ts', '**/*.test.tsx', '**/test-support/**', 'e2e/**', 'bench/**'];

const layerZones = LAYERS.flatMap((layer, i) =>
  LAYERS.slice(0, i).map((outer) => ({
    target: `./${layer}`,
    from: `./${outer}`,
    message: `${layer}/ may not import from ${outer}/ (layers: ${LAYERS.join(' → ')}).`,
  })),
);

const featureZones = UI_FEATURES.map((feature) => ({
  target: `./ui/!(${feature})/**/*`,
  from: `./ui/${feature}`,
  except: ['./index.ts'],
  message: `Import ui/${feature} through its index.`,
}));
const rootZones = UI_FEATURES.map((feature) => ({
  target: './ui/*.{ts,tsx}',
  from: `./ui/${feature}`,
  except: ['./index.ts'],
  message: `Import ui/${feature} through its index.`,
}));

export default tseslint.config(
  { ignores: ['dist', 'node_modules', 'test-results'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
    },
  },
  {
    plugins: { 'import-x': importX },
    settings: {
      'import-x/resolver-next': [createNodeResolver({ extensions: ['.ts', '.tsx', '.js'] })],
    },
    rules: {
      'import-x/no-restricted-paths': ['error', { zones: layerZones }],
    },
  },
  {
    files: ['**/*.{ts,tsx}'],
    ignores: TESTS,
    rules: {
      'import-x/no-restricted-paths': [
        'error',
        { zones: [...layerZones, ...featureZones, ...rootZones] },
      ],
      // Blank lines and comments count: a file is read whole.
      'max-lines': ['error', { max: 300, skipBlankLines: false, skipComments: false }],
      'max-lines-per-function': [
        'error',
        { max: 60, skipBlankLines: false, skipComments: false, IIFEs: true },
      ],
    },
  },
);
