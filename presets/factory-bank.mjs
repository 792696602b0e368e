// Orvane factory bank: the shipped patches, served to the editor's page as
// "presets/factory-bank.mjs" and read by the plug-in to export the bank into the
// patch folder. The JSON document below is plain JSON (no comments, no trailing
// commas, no expressions) between the "export const FACTORY_BANK =" line and the
// closing ";".
//
// This bank is still empty: it carries the envelope and no entries yet.
export const FACTORY_BANK =
{
  "schema": "orvane.factory-bank",
  "schemaVersion": 1,
  "bankVersion": 1,
  "presetFormat": 4,
  "engine": {
    "paramCount": 547,
    "modRouteCount": 64
  },
  "presets": []
}
;
export default FACTORY_BANK;
