// The registry's ids in payload order, as the patch library walks them for every patch it
// expands, captures or applies: computed once per adopted registry (each adoption replaces
// `defsById` whole) and shared, frozen.

import { defsById } from '../registry/page_state.js';
import { registryOrder } from '../registry/adopt_registry.js';

let orderFor = null;
let order = Object.freeze([]);

export function registryIds() {
  if (orderFor !== defsById) {
    order = Object.freeze(registryOrder());
    orderFor = defsById;
  }
  return order;
}
