// What the page may count on from the side that serves it. The page is served by the
// plug-in's editor, which keeps the player's patches as files in the patch folder through
// its patch library; a page without that side would keep them in its own local storage.

export const hostKeepsPatches = true;
