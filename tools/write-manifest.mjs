#!/usr/bin/env node
// Writes the channel's manifest for one release.
//   node tools/write-manifest.mjs <out> <version> <target> <package url> <signature file> [notes]
import { readFileSync, writeFileSync } from 'node:fs';

const [out, version, target, url, signatureFile, notes = ''] = process.argv.slice(2);
if (!url.startsWith('https://')) throw new Error('the package address must be https');
const manifest = {
  version,
  notes,
  pub_date: new Date().toISOString().replace(/\.\d+Z$/, 'Z'),
  platforms: { [target]: { url, signature: readFileSync(signatureFile, 'utf8') } },
};
writeFileSync(out, `${JSON.stringify(manifest, null, 2)}\n`);
