// Bank names. Every patch is in one bank: "Factory" and "My patches" are built in, and any
// other valid name is a bank of the player's. A patch without a bank is in My patches (a
// shipped patch in Factory), so a file written before banks existed needs no rewrite.

export const BANK_FACTORY = 'Factory';
export const BANK_MINE = 'My patches';
export const BANK_NAME_MAX = 40;

// 1 to 40 UTF-16 code units, already trimmed, and no control character.
export function presetBankNameOk(name) {
  if (typeof name !== 'string' || name.length < 1 || name.length > BANK_NAME_MAX || name !== name.trim()) {
    return false;
  }
  return !/[\u0000-\u001f\u007f]/.test(name);
}

// The built-in bank a name stands for in any letter case ("Factory", "My patches"), or "".
export function presetBankReserved(name) {
  if (typeof name !== 'string') return '';
  const key = name.trim().toLowerCase();
  if (key === 'factory') return BANK_FACTORY;
  if (key === 'my patches') return BANK_MINE;
  return '';
}
