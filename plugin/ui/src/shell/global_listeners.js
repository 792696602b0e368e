// The page-wide listeners, installed once at start-up. Each hands its event to a hinge, so
// the features that care (cables, floating panels, menus, undo) join as they are built:
// - window resize, and scrolling of the controls pane or of the header (which scrolls in a
//   console too short for it) at most once per animation frame: the layout hinge (cables
//   redrawn, floating panels repositioned);
// - pointer move and up anywhere: a cable drag continues or ends;
// - Escape: an open dialog first, then the cable gestures and the menus;
// - pointer down anywhere, in the capture phase: menus and panels close when it lands
//   outside them;
// - the undo keys (not while typing into a text field);
// - a click on the wordmark opens the About screen;
// - every drag, of whatever kind, holds the help tooltips off (drag_tooltips.js).

import { $ } from '../util/dom.js';
import { callStep, runHinge } from '../util/hinge.js';
import { openAboutDialog } from './about.js';
import { installDragTooltips } from './drag_tooltips.js';
import { editsText, undoKeyAction } from './undo_keys.js';

let installed = false;

export function installGlobalListeners() {
  if (installed) return;
  installed = true;

  window.addEventListener('resize', () => runHinge('layoutChanged'));

  let framePending = false;
  const followScroll = () => {
    if (framePending) return;
    framePending = true;
    requestAnimationFrame(() => {
      framePending = false;
      runHinge('layoutChanged');
    });
  };
  for (const id of ['controls-pane', 'chrome']) $(id)?.addEventListener('scroll', followScroll, { passive: true });

  window.addEventListener('pointermove', (ev) => runHinge('pointerMove', ev));
  window.addEventListener('pointerup', (ev) => runHinge('pointerUp', ev));
  document.addEventListener('pointerdown', (ev) => runHinge('pointerDownOutside', ev), true);
  installDragTooltips();

  document.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape') {
      runHinge('escapeKey', ev);
      return;
    }
    const action = undoKeyAction(ev, editsText(ev.target));
    if (action) {
      ev.preventDefault();
      callStep('undoKeys', action);
    }
  });

  const logo = document.querySelector('#topbar .logo');
  if (logo) logo.addEventListener('click', () => openAboutDialog());
}
