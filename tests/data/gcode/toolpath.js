// Reads G-code streams with gcode-toolpath (cncjs) and prints each one's
// tool path one element a line: "M x y" a rapid move, "L x y" a line,
// "C x y cx cy" a clockwise and "A x y cx cy" a counter-clockwise arc; a
// line "E" ends a stream's path. gcode-toolpath takes I and J as offsets
// from the arc's start and reads R with its sign; for a dialect whose I
// and J are the absolute centre ("absolute:" before the file's name) the
// centre is the offset it read.
//   node toolpath.js NODE_MODULES [absolute:]STREAM_FILE...
'use strict';
const path = require('path');
const fs = require('fs');
const [, , modules, ...files] = process.argv;
const Toolpath = require(path.resolve(modules, 'gcode-toolpath'));
const out = [];
for (const arg of files) {
    const absolute = arg.startsWith('absolute:');
    const file = absolute ? arg.slice('absolute:'.length) : arg;
    const toolpath = new Toolpath({
        addLine: (modal, v1, v2) => out.push(`${modal.motion === 'G0' ? 'M' : 'L'} ${v2.x} ${v2.y}`),
        addArcCurve: (modal, v1, v2, v0) => {
            const cx = absolute ? v0.x - v1.x : v0.x;
            const cy = absolute ? v0.y - v1.y : v0.y;
            out.push(`${modal.motion === 'G2' ? 'C' : 'A'} ${v2.x} ${v2.y} ${cx} ${cy}`);
        },
    });
    toolpath.loadFromStringSync(fs.readFileSync(file, 'latin1'));
    out.push('E');
}
process.stdout.write(out.join('\n') + '\n');
