// The scripts (arguments[0], a JSON list of their sources) that preload.js runs in the
// tab's next pages of the site.
sessionStorage.setItem('water-harness-preload', arguments[0]);
