// Every control within the player's reach in a 1360 x 860 window (test/support/console_reach.mjs).
import { reachInWindow } from '../support/console_reach.mjs';

reachInWindow(1360, 860);
