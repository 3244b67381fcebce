// Runs the Yosys of the npm package @yowasp/yosys (WebAssembly, installed by
// check.sh with npm ci from package-lock.json) on the files of the current
// folder, which Yosys sees as its root, and writes back there the files it
// made or changed. The package has no command of its own.
//   node yosys.mjs ARGS...      yosys ARGS...; the exit status is Yosys's
//   node yosys.mjs --share DIR  copies Yosys's share/DIR (a family's cell
//                               libraries) into the folder DIR
//   node yosys.mjs --in DIR NAME ARGS... [--in DIR NAME ARGS...]...
//                               each in turn: yosys ARGS in DIR as above,
//                               a fresh Yosys each; its output goes to
//                               NAME.log, and when it ends, "STATUS
//                               MICROSECONDS" to NAME.status (NAME from
//                               the folder node started in), the time since
//                               the job before ended (the first: since node
//                               started), so that the jobs' times add up to
//                               the process's. A failing job does not stop
//                               the next; the exit status is 0 once all
//                               have run
import { closeSync, mkdirSync, openSync, readdirSync, readFileSync, renameSync, statSync, writeFileSync, writeSync } from "node:fs";
import { join, resolve } from "node:path";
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

// yosys(DIR, ARGS, OPTIONS): Yosys's exit status, with the files it made or
// changed in DIR written back.
async function yosys(dir, yosysArgs, options) {
  const files = {};
  for (const name of readdirSync(dir)) if (statSync(join(dir, name)).isFile()) files[name] = readFileSync(join(dir, name));
  let out;
  let status = 0;
  try {
    out = await runYosys(yosysArgs, files, { ...options, decodeASCII: false });
  } catch (e) {
    if (!Number.isInteger(e.code)) throw e;
    status = e.code;
    out = e.files;
  }
  for (const [name, content] of Object.entries(out ?? {}))
    if (content instanceof Uint8Array && !(files[name] && Buffer.compare(files[name], content) === 0))
      writeFileSync(join(dir, name), content);
  return status;
}

if (args[0] !== "--in") {
  process.exitCode = await yosys(".", args, {});
} else {
  // The jobs share the compiled code of the package: most of a small
  // synthesis is compiling it, which a process of its own does each time.
  const jobs = [];
  for (const arg of args) {
    if (arg === "--in") jobs.push([]);
    else jobs.at(-1).push(arg);
  }
  let start = 0;
  for (const [dir, name, ...yosysArgs] of jobs) {
    const log = openSync(`${name}.log`, "w");
    const write = (bytes) => bytes === null || writeSync(log, bytes);
    let status;
    try {
      status = await yosys(resolve(dir), yosysArgs, { stdout: write, stderr: write });
    } catch (e) {
      // An error of the runner, not of Yosys: this job fails, not the rest.
      writeSync(log, `${e.stack ?? e}\n`);
      status = 1;
    }
    closeSync(log);
    const end = performance.now();
    writeFileSync(`${name}.ending`, `${status} ${Math.round((end - start) * 1000)}\n`);
    start = end;
    renameSync(`${name}.ending`, `${name}.status`);
  }
}
