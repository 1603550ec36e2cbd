// The server's resident memory (VmRSS) while it serves a large map by byte
// ranges: before, after 2000 random 256 KiB ranges (16 at a time), and
// after the whole file twice, each answer checked for its length.
// usage: node view_memory.mjs URL PID SIZE
import { readFileSync } from 'node:fs';

const [url, pid, size] = [process.argv[2], process.argv[3], Number(process.argv[4])];
const rss = () => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;
const map = new URL('/map.tif', url);
const block = 256 * 1024;

async function range(first, last) {
  const answer = await fetch(map, { headers: { Range: `bytes=${first}-${last}` } });
  const bytes = (await answer.arrayBuffer()).byteLength;
  if (answer.status !== 206 || bytes !== last - first + 1) throw new Error(`range ${first}-${last}: ${answer.status} ${bytes}`);
}

console.log(`before: ${rss().toFixed(1)} MiB`);
let seed = 7;
const random = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; };
for (let done = 0; done < 2000; done += 16)
  await Promise.all(Array.from({ length: 16 }, () => {
    const first = Math.floor(random() * (size - block));
    return range(first, first + block - 1);
  }));
console.log(`after 2000 ranges of 256 KiB: ${rss().toFixed(1)} MiB`);
for (let i = 0; i < 2; ++i) {
  const answer = await fetch(map);
  let bytes = 0;
  for await (const chunk of answer.body) bytes += chunk.length;
  if (bytes !== size) throw new Error(`whole file: ${bytes} of ${size}`);
}
console.log(`after the whole file twice: ${rss().toFixed(1)} MiB`);
