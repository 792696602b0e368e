// Every control within the player's reach in a 1598 x 975 window (test/support/console_reach.mjs).
import { reachInWindow } from '../support/console_reach.mjs';

reachInWindow(1598, 975);
