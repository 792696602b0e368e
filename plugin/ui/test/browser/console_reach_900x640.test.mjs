// Every control within the player's reach in a 900 x 640 window (test/support/console_reach.mjs).
import { reachInWindow } from '../support/console_reach.mjs';

reachInWindow(900, 640);
