// The messages console_recorder.js kept since the last read, as [level, text]: taken, so
// that the next read has only the newer ones. A page off the site has none.
const key = 'water-harness-console';
if (!/^https?:/.test(location.protocol)) return [];
const kept = JSON.parse(sessionStorage.getItem(key) || '[]');
sessionStorage.removeItem(key);
return kept;
