// The demo's ends, as the page shows them over the canvas: what ended it, its line, its exit
// status, and the buttons that lead on.
const again = document.getElementById('again');
const bundled = document.getElementById('bundled');
const ended = document.getElementById('ended');
const why = document.getElementById('why');
const status = document.getElementById('status');
const keys = document.querySelectorAll('#keys button');

// The demo's ends, one row each: what ended it, the line the canvas shows (from what the
// program said last, said, and its exit status, code), whether its status follows, and its
// ways on, the first of which takes the keyboard. A lost context has no frame to show: its
// end is on black.
const kEnds = {
  // Esc: the program's own end.
  done: {line: () => 'The demo has ended.', status: true, ways: [again]},
  // An error after the window was made, its context kept: the texture refused. Starting
  // again would run the same file, so the bundled texture comes first.
  refusedTexture: {line: (said) => said || 'The demo has ended.', status: true, ways: [bundled, again]},
  // An error before the window was made (no WebGL), or the context lost.
  failed: {line: (said) => said || 'The demo has ended.', status: true, ways: [again]},
  // No exit status: the module did not start, or aborted.
  stopped: {line: () => 'The demo stopped before its end (the browser\'s console says why).',
            status: false, ways: [again]},
  // A ?image= name the page refused: the line is the page's own.
  refusedName: {line: (said) => said, status: false, ways: [bundled]},
};

// The canvas shows an end of kEnds, its last frame dimmed (on black where the context was
// lost). The key buttons are off: there is no program to take them.
export function showEnd(end, said, code, lost) {
  const row = kEnds[end];
  const ways = row.ways;
  why.textContent = row.line(said);
  status.textContent = row.status ? `exit status ${code}` : '';
  status.hidden = !row.status;
  again.hidden = !ways.includes(again);
  bundled.hidden = !ways.includes(bundled);
  ended.classList.toggle('lost', lost);
  ended.hidden = false;
  for (const button of keys) button.disabled = true;
  const focused = document.activeElement;
  if (!focused || focused === document.body || focused.id === 'canvas' || focused.closest('#keys'))
    ways[0].focus({preventScroll: true});
}

// A run starting: no end shown, the key buttons on.
export function hideEnd() {
  again.hidden = true;
  ended.hidden = true;
  for (const button of keys) button.disabled = false;
}

// Whether the canvas shows an end.
export function shown() {
  return !ended.hidden;
}
