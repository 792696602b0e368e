// The player's pointer in the browser tests: the centre of an element, and a drag that
// crosses the page in steps as a hand does.

import assert from 'node:assert/strict';

export async function centre(page, sel) {
  const box = await page.locator(sel).first().boundingBox();
  assert.ok(box, `${sel} is on screen`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// Presses on `from`, moves in steps onto `to` (a selector or a point), runs `during` there,
// and releases; returns what `during` returned.
export async function dragCable(page, from, to, during = async () => {}) {
  const a = await centre(page, from);
  const b = typeof to === 'string' ? await centre(page, to) : to;
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2 + 40, { steps: 4 });
  await page.mouse.move(b.x, b.y, { steps: 4 });
  const seen = await during();
  await page.mouse.up();
  return seen;
}
