// axe-core's violations on the page (axe put in window.__axe by its own source, run before):
// each as [rule, impact, [the elements' selectors]].
return window.__axe.run(document, {resultTypes: ['violations']}).then((r) =>
  r.violations.map((v) => [v.id, v.impact, v.nodes.map((n) => n.target.join(' '))]));
