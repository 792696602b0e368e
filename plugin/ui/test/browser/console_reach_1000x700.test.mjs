// Every control within the player's reach in a 1000 x 700 window (test/support/console_reach.mjs).
import { reachInWindow } from '../support/console_reach.mjs';

reachInWindow(1000, 700);
