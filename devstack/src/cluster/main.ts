// The local cluster's signal front (see front.ts):
//   node --import tsx src/cluster/main.ts PORT HOST:PORT [HOST:PORT ...]
import { parseNodeAddress, startFront } from './front.js';

const [portText, ...nodeTexts] = process.argv.slice(2);
const port = Number(portText);
if (!Number.isInteger(port) || port < 1 || nodeTexts.length === 0) {
  console.error('usage: main.ts PORT HOST:PORT [HOST:PORT ...]');
  process.exit(2);
}
const server = startFront(port, nodeTexts.map(parseNodeAddress));
server.on('error', (error) => {
  console.error(`front: ${error.message}`);
  process.exit(1);
});
for (const signal of ['SIGTERM', 'SIGINT'] as const) process.on(signal, () => process.exit(0));
