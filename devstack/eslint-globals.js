// The few browser globals the world-map page uses (avoids another dependency for a list).
export default {
  browser: {
    window: 'readonly',
    document: 'readonly',
    fetch: 'readonly',
    performance: 'readonly',
    requestAnimationFrame: 'readonly',
    setInterval: 'readonly',
    Option: 'readonly',
    console: 'readonly',
  },
};
