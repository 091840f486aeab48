#!/usr/bin/env node
// Writes the desktop entry and the icon of an installation under <prefix>/share.
//   node tools/desktop-entry.mjs <prefix> <application id>
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const [prefix, id] = process.argv.slice(2);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
// The icon is the window's own, kept once in the shell's header as raw string pieces.
const header = readFileSync(path.join(root, 'src/shell/app_icon.h'), 'utf8');
const svg = [...header.matchAll(/R"\((.*?)\)"/gs)].map((m) => m[1]).join('');
writeFileSync(path.join(prefix, 'share/icons/hicolor/scalable/apps', `${id}.svg`), svg);
const entry = [
  '[Desktop Entry]',
  'Type=Application',
  'Name=Quintara',
  'GenericName=Gestão do seu negócio',
  'Comment=Custos, preços, vendas, caixa e clientes do seu negócio',
  `Exec=${path.join(prefix, 'bin', 'quintara')}`,
  `Icon=${id}`,
  'Terminal=false',
  'Categories=Office;Finance;',
  `StartupWMClass=quintara`,
  '',
].join('\n');
writeFileSync(path.join(prefix, 'share/applications', `${id}.desktop`), entry);
