// The modulation source and destination names, as the patch library hands them out: copies,
// so no caller can change the page's own lists.

import { MOD_SOURCES } from '../registry/page_state.js';
import { MOD_DESTINATIONS } from '../data/mod_destinations.js';

export function modRouteNames() {
  return { sources: MOD_SOURCES.slice(), destinations: MOD_DESTINATIONS.slice() };
}
