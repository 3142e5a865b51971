// Served as the site's harness-preload.js, loaded first by its pages: runs the scripts that
// preload_store.js left in the tab's sessionStorage (for engines whose driver cannot run
// scripts before the page's: WebKit's).
JSON.parse(sessionStorage.getItem('water-harness-preload') || '[]').forEach((s) => (0, eval)(s));
