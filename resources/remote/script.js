<script>
(function () {
'use strict';
// Everything that comes from the computer is put on screen as text, never as
// markup: channel, plug-in and desk names are typed by people.
var $ = function (id) { return document.getElementById(id); };
var pin = '';
try { pin = localStorage.getItem('halvoPin') || ''; } catch (e) {}
var typed = '', tiles = {}, state = null, failures = 0, busy = false, locked = !pin,
    inflight = false, checking = false, openCh = -1, dragging = false, lastDrag = 0,
    moreOpen = {}, view = null, sig = '', loading = false, reloadAfter = false, pollAfter = false, retryAt = 0;

function store(p) { try { if (p) localStorage.setItem('halvoPin', p); else localStorage.removeItem('halvoPin'); } catch (e) {} }
function el(tag, cls, text) { var e = document.createElement(tag); if (cls) e.className = cls; if (text != null) e.textContent = String(text); return e; }
function str(v) { return v == null ? '' : String(v); }
function num(v, d) { v = Number(v); return isFinite(v) ? v : d; }
function colour(c) { return typeof c === 'string' && /^#[0-9a-fA-F]{6}$/.test(c) ? c : '#6f6d68'; }
function clamp(v, lo, hi) { return Math.min(hi, Math.max(lo, v)); }
function now() { return Date.now(); }
function recentDrag() { return dragging || now() - lastDrag < 1500; }

// One request to the API; resolves with the status, the reply parsed as JSON
// (null when the reply is not JSON) and the PIN it carried; rejects when
// nothing came back.
function request(body) {
  var sent = pin;
  return fetch(body ? '/api/action' : '/api/state', {
    method: body ? 'POST' : 'GET', cache: 'no-store',
    headers: { 'X-Halvo-Pin': sent, 'Content-Type': 'application/json' },
    body: body ? JSON.stringify(body) : undefined
  }).then(function (r) {
    return r.text().then(function (t) {
      var j = null; try { j = JSON.parse(t); } catch (e) {}
      return { status: r.status, json: j && typeof j === 'object' ? j : null, pin: sent };
    });
  });
}

var toastTimer = 0;
function toast(text) {
  var t = $('toast'); t.textContent = str(text); t.classList.add('on');
  clearTimeout(toastTimer); toastTimer = setTimeout(function () { t.classList.remove('on'); }, 1800);
}

// PIN screen
function dots() { var d = $('dots').children; for (var k = 0; k < 4; k++) d[k].className = k < typed.length ? 'on' : ''; }
function showPin(message) {
  locked = true; closeSheet(false);
  $('pin').hidden = false; $('err').textContent = str(message);
  $('offline').classList.remove('on');
}
function forget(reply, fallback) {
  pin = ''; store(''); typed = ''; dots(); retryAt = 0;
  showPin(reply && reply.message != null ? reply.message : fallback);
}
// Only a 401 says the PIN is wrong, and only the PIN that request carried: a
// reply to an older request must not clear a PIN typed while it was on its way.
function wrongPin(r) {
  if (r.status !== 401) return false;
  if (r.pin === pin) forget(r.json, 'Wrong PIN.');
  return true;
}
// Too many wrong PINs (from this phone's network address or from everyone)
// says nothing about this PIN: it is kept, and tried again after a pause.
function tooMany(r) {
  typed = ''; dots(); retryAt = now() + 5000;
  showPin(r.json && r.json.message != null ? r.json.message : 'Too many wrong PINs.');
}
function key(k) {
  if (k === 'x') { if (typed) typed = typed.slice(0, -1); }
  else if (typed.length < 4) {
    typed += k;
    if (typed.length === 4 && !checking) {
      pin = typed; checking = true; $('err').textContent = 'Checking\u2026'; dots(); poll(true); return;
    }
  }
  dots();
}
['1','2','3','4','5','6','7','8','9','','0','x'].forEach(function (k) {
  var b = el('button', k ? '' : 'blank', k === 'x' ? '\u232b' : k);
  if (k === 'x') b.setAttribute('aria-label', 'Erase');
  if (k) b.onclick = function () { key(k); }; else b.tabIndex = -1;
  $('keys').appendChild(b);
});

// Polling
function poll(demand) {
  if (locked && !demand && !(retryAt && now() >= retryAt)) return;
  if (!pin) { showPin(''); return; }
  // Polls never overlap; one asked for meanwhile (a PIN just typed) runs next.
  if (inflight) { if (demand) pollAfter = true; return; }
  inflight = true; retryAt = 0;
  request(null).then(function (r) {
    if (wrongPin(r) || r.pin !== pin) return;
    if (r.status === 429) { tooMany(r); return; }
    if (r.status !== 200 || !r.json || Array.isArray(r.json)) throw new Error('bad reply');
    failures = 0; store(pin); render(r.json);
  }).catch(function () {
    if (locked) { $('err').textContent = 'Can\u2019t reach Pondera. Same Wi-Fi as the computer?'; typed = ''; dots(); }
    else if (++failures >= 3) $('offline').classList.add('on');
  }).then(function () {
    inflight = false;
    if (pollAfter) { pollAfter = false; poll(true); } else checking = false;
  });
}

function dbText(d) { return (d > 0 ? '+' : '') + d.toFixed(1); }
function meterPos(level) { var l = num(level, 0); var db = l > 0 ? 20 * Math.log10(l) : -90; return clamp((db + 60) / 60, 0, 1); }

function render(s) {
  state = s; locked = false;
  $('pin').hidden = true; $('offline').classList.remove('on');
  $('session').textContent = str(s.session) || 'Untitled';
  var h = s.health || {};
  $('hdot').className = 'dot' + (h.level === 'warn' ? ' warn' : h.level === 'bad' ? ' bad' : '');
  $('htext').textContent = str(h.text);
  var sc = s.scene || {}, count = num(sc.count, 0);
  $('scene').textContent = count > 0 ? (str(sc.name) || '\u2013') + '  (' + (num(sc.index, -1) + 1) + ' of ' + count + ')' : 'No scenes yet';
  $('next').textContent = str(sc.next) || (count > 0 ? 'End of the list' : 'Add scenes in Pondera');
  var d = s.desk || {}, desk = $('desk');
  desk.hidden = !d.available;
  if (d.available) {
    desk.classList.toggle('solo', !d.through);
    $('desklabel').textContent = d.through ? 'Hold for DESK ONLY' : 'Hold to go BACK THROUGH PONDERA';
    $('desksmall').textContent = d.through ? str(d.name) + ': every channel back to its own mic'
                                           : str(d.name) + ' is on its own mics: Pondera is bypassed';
  }
  var engineer = s.engineer === true, seen = {}, list = Array.isArray(s.channels) ? s.channels : [];
  list.forEach(function (c) {
    if (!c || !Number.isInteger(c.i) || c.i < 0 || seen[c.i]) return;
    seen[c.i] = c;
    updateTile(tiles[c.i] || makeTile(c.i), c, engineer);
  });
  Object.keys(tiles).forEach(function (k) { if (!seen[k]) { tiles[k].root.remove(); delete tiles[k]; } });
  $('caption').textContent = engineer ? 'CHANNELS \u00b7 TAP FOR FADER & PLUGINS' : 'CHANNELS \u00b7 TAP TO MUTE';
  if (openCh >= 0) { if (!engineer || !seen[openCh]) closeSheet(false); else sheetFromState(seen[openCh]); }
}

// Tiles
function makeTile(i) {
  var t = { i: i, muted: false, root: el('div', 'tile'), mb: el('button', 'mb', 'MUTE'), nm: el('div', 'nm'), val: el('span', 'val'), cover: el('b') };
  var meter = el('div', 'meter'); meter.appendChild(t.cover);
  t.root.append(el('i', 'bar'), el('span', 'num', i + 1), t.mb, t.nm, t.val, meter);
  t.mb.onclick = function (e) { e.stopPropagation(); act({ action: 'mute', channel: i, on: !t.muted }); };
  t.root.onclick = function () {
    if (state && state.engineer === true) openSheet(i); else act({ action: 'mute', channel: i, on: !t.muted });
  };
  tiles[i] = t; $('grid').appendChild(t.root);
  return t;
}
function updateTile(t, c, engineer) {
  t.root.style.setProperty('--c', colour(c.colour));
  t.nm.textContent = str(c.name);
  t.muted = c.mute === true;
  t.root.classList.toggle('muted', t.muted);
  var f = num(c.fader, -60);
  t.val.textContent = engineer ? (f <= -59.9 ? 'off' : dbText(f)) : '';
  t.cover.style.width = (100 - meterPos(c.level) * 100) + '%';
}

// Simple actions: one at a time, a tap while one is in flight is ignored.
function act(body) {
  if (busy) return;
  busy = true;
  request(body).then(function (r) {
    if (wrongPin(r)) return;
    if (!r.json) throw new Error('bad reply');
    if (r.json.message != null) toast(r.json.message);
  }).catch(function () { toast('Not sent: no connection'); })
    .then(function () { busy = false; if (!locked) { poll(true); if (openCh >= 0) loadChannel(true); } });
}
$('go').onclick = function () { act({ action: 'go' }); };
$('back').onclick = function () { act({ action: 'back' }); };

// Desk only: held for 800 ms, so a brush of the thumb never switches the desk.
var holdTimer = 0, holdStart = 0, desk = $('desk');
function holdEnd() { clearInterval(holdTimer); holdTimer = 0; $('deskfill').style.width = '0'; }
desk.addEventListener('pointerdown', function (e) {
  if (!state || !state.desk || !state.desk.available || holdTimer) return;
  e.preventDefault(); holdStart = now();
  holdTimer = setInterval(function () {
    var p = (now() - holdStart) / 800;
    if (p < 1) { $('deskfill').style.width = (p * 100) + '%'; return; }
    holdEnd(); act({ action: 'desk', through: !(state.desk && state.desk.through) });
  }, 30);
});
['pointerup', 'pointercancel', 'pointerleave'].forEach(function (n) { desk.addEventListener(n, holdEnd); });
desk.addEventListener('contextmenu', function (e) { e.preventDefault(); });

// Sliders move by the finger's travel and never jump to the touch point.
function slider(root, getPos, setPos) {
  var start = null;
  root.addEventListener('pointerdown', function (e) {
    e.preventDefault(); start = { id: e.pointerId, x: e.clientX, pos: getPos() }; dragging = true;
    try { root.setPointerCapture(e.pointerId); } catch (x) {}
  });
  root.addEventListener('pointermove', function (e) {
    if (!start || e.pointerId !== start.id) return;
    setPos(clamp(start.pos + (e.clientX - start.x) / Math.max(1, root.clientWidth), 0, 1));
  });
  function end(e) { if (!start || e.pointerId !== start.id) return; start = null; dragging = false; lastDrag = now(); }
  root.addEventListener('pointerup', end); root.addEventListener('pointercancel', end);
}
function sliderParts(root, small, zeroAt) {
  root.className = 'sl' + (small ? ' small' : '');
  var fill = el('i', 'fill'), knob = el('i', 'knob');
  if (zeroAt != null) { var z = el('i', 'zero'); z.style.left = 'calc(12px + (100% - 26px) * ' + zeroAt + ')'; root.appendChild(z); }
  root.append(fill, knob);
  return function (p) { fill.style.width = (p * 100) + '%'; knob.style.left = 'calc(13px + (100% - 26px) * ' + p + ')'; };
}

// Keeps only the newest value and has at most one request in flight, so a
// fast drag over a slow link ends on the value the finger stopped at.
function latestSender(makeBody, onReply) {
  var pending = null, flying = false;
  function pump() {
    if (flying || pending === null) return;
    var v = pending; pending = null; flying = true;
    request(makeBody(v)).then(function (r) {
      if (wrongPin(r)) return;
      if (!r.json) throw new Error('bad reply');
      if (r.json.ok === false) toast(r.json.message); else if (onReply) onReply(r.json);
    }).catch(function () { toast('Not sent: no connection'); })
      .then(function () { flying = false; if (!locked) pump(); });
  }
  return function (v) { pending = v; pump(); };
}

// Fader law: position 0..1 against dB, straight lines between these points.
var LAW = [[0, -60], [0.25, -30], [0.5, -10], [0.75, 0], [1, 10]];
function faderDb(p) {
  if (p <= 0) return -60; if (p >= 1) return 10;
  for (var k = 1; k < LAW.length; k++) if (p <= LAW[k][0]) { var a = LAW[k - 1], b = LAW[k]; return a[1] + (b[1] - a[1]) * (p - a[0]) / (b[0] - a[0]); }
  return 10;
}
function faderPos(db) {
  if (db <= -60) return 0; if (db >= 10) return 1;
  for (var k = 1; k < LAW.length; k++) if (db <= LAW[k][1]) { var a = LAW[k - 1], b = LAW[k]; return a[0] + (b[0] - a[0]) * (db - a[1]) / (b[1] - a[1]); }
  return 1;
}
function faderText(d) { return d <= -59.9 ? 'Off' : dbText(d) + ' dB'; }

// Channel sheet
function openSheet(i) {
  var c = (state.channels || []).filter(function (x) { return x && x.i === i; })[0] || {};
  openCh = i; sig = ''; view = null;
  $('sname').textContent = str(c.name); $('sbar').style.background = colour(c.colour); $('ssub').textContent = '';
  $('sbody').textContent = 'Loading\u2026';
  $('sheet').hidden = false; $('sheet').scrollTop = 0;
  history.pushState({ halvo: true }, '');
  loadChannel(true);
}
function closeSheet(own) {
  if (openCh < 0) return;
  openCh = -1; view = null; sig = ''; $('sheet').hidden = true;
  if (own && history.state && history.state.halvo) history.back();
}
$('sclose').onclick = function () { closeSheet(true); };
window.addEventListener('popstate', function () { closeSheet(false); });

function loadChannel(force) {
  if (openCh < 0) return;
  // One load at a time; a forced one asked for meanwhile (after an action,
  // another channel opened) runs when it ends, or the sheet shows the older reply.
  if (loading) { if (force) reloadAfter = true; return; }
  if (!force && recentDrag()) return;
  var ch = openCh; loading = true;
  request({ action: 'channel', channel: ch }).then(function (r) {
    if (wrongPin(r) || ch !== openCh) return;
    if (!r.json) return;
    if (r.json.ok !== true) { toast(r.json.message); closeSheet(true); return; }
    showChannel(r.json.channel || {});
  }).catch(function () {}).then(function () {
    loading = false;
    if (reloadAfter) { reloadAfter = false; loadChannel(true); }
  });
}
function plugins(c) { return Array.isArray(c.plugins) ? c.plugins : []; }
function showChannel(c) {
  var ps = plugins(c), n = ps.length;
  $('sname').textContent = str(c.name); $('sbar').style.background = colour(c.colour);
  $('ssub').textContent = 'Channel ' + (openCh + 1) + (c.stereo === true ? ' \u00b7 stereo' : '') + ' \u00b7 '
    + (n === 0 ? 'no plugins' : n + (n === 1 ? ' plugin' : ' plugins'));
  var s = JSON.stringify(ps.map(function (p) {
    return [p.slot, str(p.name), str(p.status), (Array.isArray(p.controls) ? p.controls : []).map(function (k) { return k && k.id; }), !!moreOpen[openCh + ':' + p.slot]];
  }));
  if (s !== sig || !view) { sig = s; build(c, ps); }
  values(c, ps);
}

function build(c, ps) {
  var ch = openCh, body = $('sbody');
  body.textContent = '';
  view = { db: num(c.fader, -60), muted: c.mute === true, plugins: {} };
  var card = el('div', 'card'), head = el('div', 'fhead'), sl = el('div');
  view.fval = el('span', 'fval');
  head.append(el('span', 'cap', 'FADER'), view.fval);
  var draw = sliderParts(sl, false, faderPos(0));
  var lvl = el('div', 'lvl'); view.lvl = el('b'); lvl.appendChild(view.lvl);
  var send = latestSender(function (d) { return { action: 'fader', channel: ch, db: d }; });
  view.setDb = function (d, user) {
    view.db = d; view.fval.textContent = faderText(d); draw(faderPos(d));
    if (user) send(d);
  };
  slider(sl, function () { return faderPos(view.db); }, function (p) {
    var d = Math.round(faderDb(p) * 10) / 10;
    if (d !== view.db) view.setDb(d, true);
  });
  var btns = el('div', 'fbtns');
  function step(delta) {
    return function () {
      var d = delta === 0 ? 0 : clamp(Math.round((view.db <= -59.9 ? -40 : view.db) + delta), -60, 10);
      lastDrag = now(); view.setDb(d, true);
    };
  }
  var minus = el('button', '', '\u22121 dB'), zero = el('button', '', '0 dB'), plus = el('button', '', '+1 dB');
  minus.onclick = step(-1); zero.onclick = step(0); plus.onclick = step(1);
  view.mute = el('button', '', 'Mute');
  view.mute.onclick = function () { act({ action: 'mute', channel: ch, on: !view.muted }); };
  btns.append(minus, zero, plus, view.mute);
  card.append(head, sl, lvl, btns, el('div', 'hint', 'Drag the fader left or right. It moves smoothly, so a slip can\u2019t jump the level.'));
  body.appendChild(card);
  view.setDb(view.db, false);
  if (!ps.length) { var none = el('div', 'card note', 'No plugins on this channel. Add them on the computer.'); body.appendChild(none); }
  ps.forEach(function (p) { body.appendChild(pluginCard(ch, p)); });
}

function pluginCard(ch, p) {
  var card = el('div', 'card'), head = el('div', 'phead'), names = el('div', 'pn'), sw = el('button', 'sw');
  var pv = { card: card, status: el('div', 'pst'), sw: sw, on: false, controls: {} };
  sw.setAttribute('aria-label', 'On');
  names.append(el('div', '', str(p.name)), pv.status); head.append(names, sw); card.appendChild(head);
  sw.onclick = function () {
    if (busy) return;
    pv.on = !pv.on; look(pv, pv.on ? 'on' : 'off', '');
    act({ action: 'plugin', channel: ch, slot: p.slot, on: pv.on });
  };
  var cs = (Array.isArray(p.controls) ? p.controls : []).filter(function (k) { return k && typeof k === 'object'; });
  if (p.status === 'on' && !cs.length) card.appendChild(el('div', 'note ctl', 'No controls to show for this plugin. Open it on the computer.'));
  var main = cs.filter(function (k) { return k.main === true; }), rest = cs.filter(function (k) { return k.main !== true; });
  var key = ch + ':' + p.slot, open = !!moreOpen[key];
  main.concat(open ? rest : []).forEach(function (k) { card.appendChild(control(ch, p.slot, k, pv)); });
  if (rest.length) {
    var more = el('button', 'more', open ? 'Fewer controls' : 'More controls (' + rest.length + ')');
    more.onclick = function () { moreOpen[key] = !open; sig = ''; loadChannel(true); };
    card.appendChild(more);
  }
  view.plugins[p.slot] = pv;
  return card;
}
function look(pv, status, note) {
  pv.on = status === 'on';
  pv.sw.classList.toggle('on', pv.on); pv.sw.classList.toggle('dead', status === 'offline');
  pv.card.classList.toggle('off', !pv.on);
  pv.status.textContent = status === 'auto' ? 'Auto-bypassed: ' + note : status === 'offline' ? note : status === 'off' ? 'Off' : '';
  pv.status.className = 'pst' + (status === 'auto' || status === 'offline' ? ' warn' : '');
}
function control(ch, slot, k, pv) {
  var row = el('div', 'ctl'), label = el('div', 'crow'), name = el('span', '', str(k.name)), text = el('span');
  var steps = num(k.steps, 0), cv = { value: clamp(num(k.value, 0), 0, 1), text: text };
  label.append(name, text); row.appendChild(label);
  var send = latestSender(function (v) { return { action: 'control', channel: ch, slot: slot, id: k.id, value: v }; },
                          function (j) { if (j.text != null) text.textContent = str(j.text); });
  if (steps === 2) {
    var sw = el('button', 'sw'); label.appendChild(sw); text.remove();
    cv.draw = function (v) { sw.classList.toggle('on', v >= 0.5); };
    sw.onclick = function () { cv.value = cv.value >= 0.5 ? 0 : 1; cv.draw(cv.value); lastDrag = now(); send(cv.value); };
  } else {
    var sl = el('div'), draw = sliderParts(sl, true, null); row.appendChild(sl);
    cv.draw = draw;
    slider(sl, function () { return cv.value; }, function (p) {
      if (steps > 2) p = Math.round(p * (steps - 1)) / (steps - 1);
      if (p === cv.value) return;
      cv.value = p; draw(p); send(p);
    });
  }
  cv.draw(cv.value);
  pv.controls[k.id] = cv;
  return row;
}

function values(c, ps) {
  var d = num(c.fader, -60);
  if (!recentDrag() && Math.abs(d - view.db) > 0.05) view.setDb(d, false);
  muteLook(c.mute === true);
  ps.forEach(function (p) {
    var pv = view.plugins[p.slot]; if (!pv) return;
    look(pv, str(p.status), str(p.note));
    (Array.isArray(p.controls) ? p.controls : []).forEach(function (k) {
      var cv = k && pv.controls[k.id]; if (!cv) return;
      if (!recentDrag()) { cv.value = clamp(num(k.value, 0), 0, 1); cv.draw(cv.value); }
      if (!recentDrag() || !cv.text.textContent) cv.text.textContent = str(k.text);
    });
  });
}
function muteLook(m) { view.muted = m; view.mute.textContent = m ? 'MUTED' : 'Mute'; view.mute.classList.toggle('muted', m); }
function sheetFromState(c) {
  if (!view) return;
  view.lvl.style.width = (100 - meterPos(c.level) * 100) + '%';
  muteLook(c.mute === true);
  var d = num(c.fader, -60);
  if (!recentDrag() && Math.abs(d - view.db) > 0.05) view.setDb(d, false);
}

// The screen wake lock exists only in secure contexts (never over plain
// HTTP on most phones): asked for only when offered, refusals swallowed.
var wake = null, asking = false;
function askWake() {
  if (wake || asking || !window.isSecureContext || !navigator.wakeLock) return;
  asking = true;
  try {
    navigator.wakeLock.request('screen').then(function (l) {
      wake = l; l.addEventListener('release', function () { wake = null; });
    }).catch(function () {}).then(function () { asking = false; });
  } catch (e) { asking = false; }
}
document.addEventListener('click', askWake);
document.addEventListener('visibilitychange', function () { if (!document.hidden) askWake(); });

$('pin').hidden = !locked;
setInterval(function () { poll(false); }, 300);
setInterval(function () { loadChannel(false); }, 1500);
poll(true);
})();
</script>
</body></html>
