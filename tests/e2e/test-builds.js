// Variants of the host for the update journey, made from the main build's own objects. Only the
// generated settings header differs (the test channel, key and authority, and the version the
// program reports), so only the one small source that reads it is compiled again, and the program
// is relinked, with CMake's own commands.
//
//   const [older, newer] = await buildVariants(root, { endpoint, pubkey, caPem }, ['', '0.1.8']);
//   // older/quintara reports the description's version, newer/quintara 0.1.8

import { execFile } from 'node:child_process';
import { mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { repoRoot } from './harness.js';

const buildFolder = path.join(repoRoot, 'build');
const compileLimitMs = 240_000;

/** Runs a shell command line (as CMake wrote it) in `cwd`; rejects with its output on failure. */
export function shell(line, cwd, timeout = compileLimitMs) {
  return new Promise((resolve, reject) => {
    execFile('/bin/sh', ['-c', line], { cwd, timeout, maxBuffer: 1 << 24 }, (error, stdout, stderr) =>
      error ? reject(new Error(`${line.slice(0, 200)}…\n${stderr}${stdout}`)) : resolve(stdout),
    );
  });
}

/** Replaces `from` in `text` once; a command CMake wrote differently must fail loudly. */
function replaceOnce(text, from, to) {
  if (!text.includes(from)) throw new Error(`"${from}" is not in the build's command`);
  return text.replace(from, () => to);
}

/** The settings header as CMake's configure_file writes it, from the same template. */
function settingsHeader({ endpoint, pubkey, caPem, version }) {
  const values = {
    QUINTARA_UPDATER_ENDPOINT: endpoint,
    QUINTARA_UPDATER_PUBKEY: pubkey,
    QUINTARA_UPDATER_CA_PEM: caPem,
    QUINTARA_REPORTED_VERSION: version,
  };
  const template = readFileSync(path.join(repoRoot, 'cmake', 'updater_build_settings.h.in'), 'utf8');
  return template.replace(/@([A-Z_]+)@/g, (_, name) => {
    if (!(name in values)) throw new Error(`no value for ${name}`);
    return values[name];
  });
}

const objectOf = (source) => `CMakeFiles/quintara.dir/${source}.o`;

/** Compiles `source` of the program into `folder` with the build's own command, our header first. */
async function compile(source, folder, settings) {
  const headerFolder = path.join(folder, 'include');
  mkdirSync(headerFolder, { recursive: true });
  writeFileSync(path.join(headerFolder, 'updater_build_settings.h'), settingsHeader(settings));
  const entries = JSON.parse(readFileSync(path.join(buildFolder, 'compile_commands.json'), 'utf8'));
  const entry = entries.find((e) => e.file === path.join(repoRoot, source));
  if (!entry) throw new Error(`${source} is not in the build's compile commands`);
  const object = path.join(folder, `${path.basename(source)}.o`);
  let line = replaceOnce(entry.command, ` -o ${objectOf(source)} `, ` -o ${object} `);
  line = line.replace(/^(\S+) /, (_, compiler) => `${compiler} -I${headerFolder} `);
  // Debug information changes nothing the program does and costs a third of the compile.
  line = line.replace(/ -g(?= )/g, '');
  await shell(line, entry.directory);
  return object;
}

/**
 * Builds one program per reported version under `root` (`root/<version>/quintara`, beside a link
 * to the build's extension folder), all with the test channel's endpoint, key and authority; the
 * version '' is the description's own. Answers the folders in the same order.
 */
export async function buildVariants(root, { endpoint, pubkey, caPem }, versions) {
  const source = 'src/shell/build_settings.cpp';
  return Promise.all(
    versions.map(async (version) => {
      const folder = path.join(root, version || 'described');
      mkdirSync(folder, { recursive: true });
      const object = await compile(source, folder, { endpoint, pubkey, caPem, version });
      let link = readFileSync(path.join(buildFolder, 'CMakeFiles', 'quintara.dir', 'link.txt'), 'utf8').trim();
      link = replaceOnce(link, ` ${objectOf(source)} `, ` ${object} `);
      link = replaceOnce(link, ' -o quintara ', ` -o ${path.join(folder, 'quintara')} `);
      await shell(link, buildFolder);
      symlinkSync(path.join(buildFolder, 'webext'), path.join(folder, 'webext'));
      return folder;
    }),
  );
}

/**
 * The program as `make install` and `make release` build it, under `folder`: the main build's
 * objects with `src/main.cpp` compiled again without the automation hooks. Answers its path.
 */
export async function buildWithoutAutomation(folder) {
  const source = 'src/main.cpp';
  mkdirSync(folder, { recursive: true });
  const entries = JSON.parse(readFileSync(path.join(buildFolder, 'compile_commands.json'), 'utf8'));
  const entry = entries.find((e) => e.file === path.join(repoRoot, source));
  if (!entry) throw new Error(`${source} is not in the build's compile commands`);
  const object = path.join(folder, 'main.cpp.o');
  let line = replaceOnce(entry.command, ` -o ${objectOf(source)} `, ` -o ${object} `);
  line = replaceOnce(line, '-DQUINTARA_AUTOMATION=1', '-DQUINTARA_AUTOMATION=0');
  await shell(line.replace(/ -g(?= )/g, ''), entry.directory);
  let link = readFileSync(path.join(buildFolder, 'CMakeFiles', 'quintara.dir', 'link.txt'), 'utf8').trim();
  link = replaceOnce(link, ` ${objectOf(source)} `, ` ${object} `);
  link = replaceOnce(link, ' -o quintara ', ` -o ${path.join(folder, 'quintara')} `);
  await shell(link, buildFolder);
  return path.join(folder, 'quintara');
}
