// External links: the page never opens a window itself; the native side opens "https://"
// addresses in the system's browser.

import { postToEngine } from '../bridge/transport.js';

export function openExternalUrl(url) {
  postToEngine({ type: 'openUrl', url });
}
