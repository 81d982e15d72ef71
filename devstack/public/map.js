// World map of the dev backend: shows every player, and moves yours (drag or arrow keys)
// through the loopback control API so you can walk towards and away from the bot voices.
'use strict';

const HEAR_M = 100;
const SUBSCRIBE_M = 110;
const WALK_MPS = 5;
const RUN_MPS = 15;

const canvas = document.getElementById('map');
const ctx = canvas.getContext('2d');
const meSelect = document.getElementById('me');
const info = document.getElementById('info');
const pauseButton = document.getElementById('pause');

let state = { players: [], paused: false };
let meId = '';
let selectedId = '';
let view = { cx: 0, cz: 0, pxPerM: 3, follow: true };
let drag = null;
const keys = new Set();
let lastPlaceMs = 0;

async function control(method, path, body) {
  const res = await fetch(path, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok && res.status !== 204) throw new Error((await res.json()).error || res.statusText);
  return res.status === 204 ? null : res.json();
}

function player(id) {
  return state.players.find((p) => p.steam_id === id);
}

function toScreen(pos) {
  return {
    x: canvas.width / 2 + (pos.x / 100 - view.cx) * view.pxPerM,
    y: canvas.height / 2 - (pos.z / 100 - view.cz) * view.pxPerM,
  };
}

function toWorldM(sx, sy) {
  return {
    x: view.cx + (sx - canvas.width / 2) / view.pxPerM,
    z: view.cz - (sy - canvas.height / 2) / view.pxPerM,
  };
}

function distanceM(a, b) {
  const dx = (a.x - b.x) / 100;
  const dy = (a.y - b.y) / 100;
  const dz = (a.z - b.z) / 100;
  return Math.hypot(dx, dy, dz);
}

async function refresh() {
  try {
    state = await control('GET', '/control/state');
  } catch (err) {
    info.textContent = `backend unreachable: ${err.message}`;
    return;
  }
  pauseButton.textContent = state.paused ? 'Resume' : 'Pause';
  fillMeSelect();
}

function fillMeSelect() {
  const humans = state.players.filter((p) => p.kind === 'human');
  if (!player(meId)) {
    const online = humans.filter((p) => p.online);
    meId = (online[online.length - 1] || humans[humans.length - 1] || { steam_id: '' }).steam_id;
  }
  const wanted = humans.map((p) => `${p.steam_id}|${p.name}|${p.online}`).join(',');
  if (meSelect.dataset.list !== wanted) {
    meSelect.dataset.list = wanted;
    meSelect.innerHTML = '';
    if (humans.length === 0) meSelect.add(new Option('(nobody signed in yet)', ''));
    for (const p of humans) {
      meSelect.add(new Option(`${p.name}${p.online ? '' : ' (offline)'}`, p.steam_id));
    }
  }
  meSelect.value = meId;
}

function draw() {
  canvas.width = window.innerWidth;
  canvas.height = window.innerHeight;
  const me = player(meId);
  if (me && view.follow && !drag) {
    view.cx = me.position.x / 100;
    view.cz = me.position.z / 100;
  }
  ctx.fillStyle = '#10141a';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  drawGrid();
  if (me) drawRanges(me);
  for (const p of state.players) drawPlayer(p, me);
  info.textContent = `${state.players.length} players · ${state.streams ?? 0} streams · ${
    state.paused ? 'paused' : 'running'
  } · drag players, arrow keys move you (shift: run), wheel zooms`;
  requestAnimationFrame(draw);
}

function drawGrid() {
  const step = view.pxPerM >= 2 ? 10 : 100;
  ctx.strokeStyle = '#1b212a';
  ctx.lineWidth = 1;
  const topLeft = toWorldM(0, 0);
  const bottomRight = toWorldM(canvas.width, canvas.height);
  for (let x = Math.floor(topLeft.x / step) * step; x <= bottomRight.x; x += step) {
    const s = toScreen({ x: x * 100, z: 0 }).x;
    ctx.beginPath();
    ctx.moveTo(s, 0);
    ctx.lineTo(s, canvas.height);
    ctx.stroke();
  }
  for (let z = Math.floor(bottomRight.z / step) * step; z <= topLeft.z; z += step) {
    const s = toScreen({ x: 0, z: z * 100 }).y;
    ctx.beginPath();
    ctx.moveTo(0, s);
    ctx.lineTo(canvas.width, s);
    ctx.stroke();
  }
}

function drawRanges(me) {
  const c = toScreen(me.position);
  for (const [radius, colour] of [
    [HEAR_M, '#3dd68c55'],
    [SUBSCRIBE_M, '#8b95a533'],
  ]) {
    ctx.strokeStyle = colour;
    ctx.lineWidth = 2;
    ctx.beginPath();
    ctx.arc(c.x, c.y, radius * view.pxPerM, 0, 2 * Math.PI);
    ctx.stroke();
  }
}

function drawPlayer(p, me) {
  const s = toScreen(p.position);
  const isMe = p.steam_id === meId;
  ctx.fillStyle = isMe ? '#3dd68c' : p.kind === 'human' ? '#60a5fa' : '#f5b74a';
  if (!p.online) ctx.fillStyle = '#4b5563';
  ctx.beginPath();
  ctx.arc(s.x, s.y, isMe ? 8 : 6, 0, 2 * Math.PI);
  ctx.fill();
  if (p.steam_id === selectedId) {
    ctx.strokeStyle = '#ffffff';
    ctx.lineWidth = 2;
    ctx.stroke();
  }
  ctx.fillStyle = '#e6e9ee';
  const dist = me && !isMe ? ` · ${distanceM(me.position, p.position).toFixed(1)} m` : '';
  ctx.fillText(`${p.name}${dist}`, s.x + 10, s.y + 4);
}

function playerAt(sx, sy) {
  let best = null;
  let bestD = 14;
  for (const p of state.players) {
    const s = toScreen(p.position);
    const d = Math.hypot(s.x - sx, s.y - sy);
    if (d < bestD) {
      best = p;
      bestD = d;
    }
  }
  return best;
}

function placeLocally(id, xM, zM) {
  const p = player(id);
  if (p) p.position = { x: xM * 100, y: p.position.y, z: zM * 100 };
}

function sendPlace(id, xM, zM, force) {
  const now = performance.now();
  if (!force && now - lastPlaceMs < 80) return;
  lastPlaceMs = now;
  control('POST', '/control/place', {
    steam_id: id,
    position: { x: Math.round(xM * 100), z: Math.round(zM * 100) },
  }).catch((err) => (info.textContent = err.message));
}

canvas.addEventListener('mousedown', (e) => {
  canvas.focus();
  const p = playerAt(e.offsetX, e.offsetY);
  if (p) {
    selectedId = p.steam_id;
    drag = { id: p.steam_id };
  } else {
    drag = { pan: true, x: e.offsetX, y: e.offsetY };
    view.follow = false;
  }
});
window.addEventListener('mousemove', (e) => {
  if (!drag) return;
  if (drag.pan) {
    view.cx -= (e.offsetX - drag.x) / view.pxPerM;
    view.cz += (e.offsetY - drag.y) / view.pxPerM;
    drag.x = e.offsetX;
    drag.y = e.offsetY;
    return;
  }
  const w = toWorldM(e.offsetX, e.offsetY);
  placeLocally(drag.id, w.x, w.z);
  sendPlace(drag.id, w.x, w.z, false);
});
window.addEventListener('mouseup', (e) => {
  if (drag && !drag.pan) {
    const w = toWorldM(e.offsetX, e.offsetY);
    sendPlace(drag.id, w.x, w.z, true);
  }
  drag = null;
});
canvas.addEventListener('wheel', (e) => {
  e.preventDefault();
  view.pxPerM = Math.min(40, Math.max(0.2, view.pxPerM * (e.deltaY < 0 ? 1.2 : 1 / 1.2)));
});

window.addEventListener('keydown', (e) => {
  if (e.key.startsWith('Arrow') || e.key === 'Shift') keys.add(e.key);
  if (e.key.startsWith('Arrow')) e.preventDefault();
});
window.addEventListener('keyup', (e) => keys.delete(e.key));

// Arrow keys walk your player smoothly; positions go to the backend about ten times a second.
let lastStepMs = performance.now();
function walk() {
  const now = performance.now();
  const dt = Math.min((now - lastStepMs) / 1000, 0.2);
  lastStepMs = now;
  const me = player(meId);
  if (me && walking()) {
    const speed = keys.has('Shift') ? RUN_MPS : WALK_MPS;
    let dx = 0;
    let dz = 0;
    if (keys.has('ArrowLeft')) dx -= 1;
    if (keys.has('ArrowRight')) dx += 1;
    if (keys.has('ArrowUp')) dz += 1;
    if (keys.has('ArrowDown')) dz -= 1;
    const len = Math.hypot(dx, dz) || 1;
    const xM = me.position.x / 100 + (dx / len) * speed * dt;
    const zM = me.position.z / 100 + (dz / len) * speed * dt;
    placeLocally(meId, xM, zM);
    sendPlace(meId, xM, zM, false);
    view.follow = true;
  }
  requestAnimationFrame(walk);
}

function walking() {
  return [...keys].some((k) => k.startsWith('Arrow'));
}

meSelect.addEventListener('change', () => {
  meId = meSelect.value;
  view.follow = true;
});
pauseButton.addEventListener('click', () =>
  control('POST', state.paused ? '/control/resume' : '/control/pause').then(refresh),
);
document.getElementById('add').addEventListener('click', () => {
  const me = player(meId);
  const body = me ? { position: { x: me.position.x + 2000, z: me.position.z } } : {};
  control('POST', '/control/players', body).then(refresh);
});
document.getElementById('remove').addEventListener('click', () => {
  const p = player(selectedId);
  if (!p || p.kind !== 'sim') {
    info.textContent = 'select a bot first (click it)';
    return;
  }
  control('DELETE', `/control/players/${p.steam_id}`).then(refresh);
});
document.getElementById('center').addEventListener('click', () => (view.follow = true));

// Movement from the server is ignored for the player being dragged or walked.
setInterval(async () => {
  const local = drag && !drag.pan ? player(drag.id) : walking() ? player(meId) : null;
  const keep = local ? { id: local.steam_id, position: local.position } : null;
  await refresh();
  if (keep) {
    const p = player(keep.id);
    if (p) p.position = keep.position;
  }
}, 100);

refresh();
draw();
walk();
