// Bundles the editor's page: src/main.js into app.js (an ES module for ES2020 engines, not
// minified, UTF-8 kept, each input module's path left as a comment) and src/styles/index.css
// into style.css, and writes app.meta.json, the bundler's list of every import, for the
// import-cycle check. The factory bank stays outside the bundle: its import is rewritten to
// "../../presets/factory-bank.mjs", the bank's served address as seen from app.js.
// Two builds of the same sources are byte-identical.
//
// Usage: node build.mjs OUTDIR

import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const UI_DIR = path.dirname(fileURLToPath(import.meta.url));

// The bank's import specifier in the built app.js.
export const BANK_SPECIFIER = '../../presets/factory-bank.mjs';

const bankOutside = {
  name: 'factory-bank-outside',
  setup(build) {
    build.onResolve({ filter: /(^|\/)presets\/factory-bank\.mjs$/ }, () => ({
      path: BANK_SPECIFIER,
      external: true,
    }));
  },
};

async function loadEsbuild() {
  try {
    return await import('esbuild');
  } catch {
    throw new Error('esbuild is not installed in plugin/ui: run tools/setup-ui.sh (npm ci)');
  }
}

// Builds into outDir; returns the JavaScript build's metafile.
export async function buildPage(outDir) {
  const esbuild = await loadEsbuild();
  const out = path.resolve(outDir);
  await mkdir(out, { recursive: true });
  const common = {
    absWorkingDir: UI_DIR,
    bundle: true,
    minify: false,
    charset: 'utf8',
    legalComments: 'inline',
    logLevel: 'warning',
  };
  const js = await esbuild.build({
    ...common,
    entryPoints: ['src/main.js'],
    outfile: path.join(out, 'app.js'),
    format: 'esm',
    target: 'es2020',
    platform: 'browser',
    plugins: [bankOutside],
    metafile: true,
  });
  await esbuild.build({
    ...common,
    entryPoints: ['src/styles/index.css'],
    outfile: path.join(out, 'style.css'),
    loader: { '.css': 'css' },
    target: ['chrome100', 'safari15'],
  });
  // Output paths are named by file alone, so the metafile does not depend on OUTDIR.
  const outputs = {};
  for (const [file, info] of Object.entries(js.metafile.outputs)) outputs[path.basename(file)] = info;
  const metafile = { inputs: js.metafile.inputs, outputs };
  await writeFile(path.join(out, 'app.meta.json'), `${JSON.stringify(metafile, null, 1)}\n`);
  return metafile;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const outDir = process.argv[2];
  if (!outDir) {
    console.error('usage: node build.mjs OUTDIR');
    process.exit(2);
  }
  buildPage(outDir).catch((err) => {
    console.error(err.message || err);
    process.exit(1);
  });
}
