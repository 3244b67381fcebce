// Runs the Yosys of the npm package @yowasp/yosys (WebAssembly, installed by
// check.sh with npm ci from package-lock.json) on the files of the current
// folder, which Yosys sees as its root, and writes back there the files it
// made or changed. The package has no command of its own.
//   node yosys.mjs ARGS...      yosys ARGS...; the exit status is Yosys's
//   node yosys.mjs --share DIR  copies Yosys's share/DIR (a family's cell
//                               libraries) into the folder DIR
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { runYosys } from "@yowasp/yosys";

const args = process.argv.slice(2);
if (args[0] === "--share") {
  const { filesystem } = await import(new URL("resources-yosys.js", import.meta.resolve("@yowasp/yosys")));
  const dir = filesystem.share[args[1]];
  if (typeof dir !== "object" || dir instanceof URL) {
    console.log(`yosys.mjs: no share/${args[1]}`);
    process.exit(1);
  }
  mkdirSync(args[1], { recursive: true });
  for (const [name, content] of Object.entries(dir)) {
    // Large files are not inline: they stay beside the package's code.
    const bytes = content instanceof URL ? readFileSync(content) : content;
    if (typeof bytes === "string" || bytes instanceof Uint8Array) writeFileSync(`${args[1]}/${name}`, bytes);
  }
  process.exit(0);
}

const files = {};
for (const name of readdirSync(".")) if (statSync(name).isFile()) files[name] = readFileSync(name);
let out;
try {
  out = await runYosys(args, files, { decodeASCII: false });
} catch (e) {
  if (!Number.isInteger(e.code)) throw e;
  process.exitCode = e.code;
  out = e.files;
}
for (const [name, content] of Object.entries(out ?? {}))
  if (content instanceof Uint8Array && !(files[name] && Buffer.compare(files[name], content) === 0))
    writeFileSync(name, content);
