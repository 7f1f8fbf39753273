// Scenes of the onboarding media, drawn as HTML with CSS animations that loop every 6 seconds.
export const LOOP_SECONDS = 6;

const base = `
  * { box-sizing: border-box; margin: 0; padding: 0; }
  html, body { width: 480px; height: 480px; overflow: hidden; font-family: 'DejaVu Sans', sans-serif; }
  body { background: linear-gradient(150deg, #3b2bff 0%, #1a0fb8 55%, #0e0086 100%); position: relative; }
  .glow { position: absolute; border-radius: 50%; filter: blur(40px); opacity: .45; }
  .g1 { width: 260px; height: 260px; background: #7d6bff; left: -60px; top: -40px; animation: drift 6s ease-in-out infinite; }
  .g2 { width: 220px; height: 220px; background: #5fe3c0; right: -70px; bottom: -60px; opacity: .3; animation: drift 6s ease-in-out infinite reverse; }
  @keyframes drift { 0%,100% { transform: translate(0,0); } 50% { transform: translate(30px, 20px); } }
  .card { position: absolute; background: #fff; border-radius: 18px; box-shadow: 0 14px 40px rgba(6,0,60,.35); }
  .line { height: 10px; border-radius: 5px; background: #e4e5f5; }
`;

const scene = (css, body) => `<!DOCTYPE html><html><head><style>${base}${css}</style></head>
<body><div class="glow g1"></div><div class="glow g2"></div>${body}</body></html>`;

export const scenes = {
  chats: scene(`
    .phone { left: 110px; top: 40px; width: 260px; height: 400px; padding: 56px 16px 16px; }
    .bar { position: absolute; left: 0; right: 0; top: 0; height: 46px; border-radius: 18px 18px 0 0; background: #f1f2fb; display: flex; align-items: center; padding: 0 14px; gap: 10px; }
    .av { width: 26px; height: 26px; border-radius: 50%; background: linear-gradient(135deg,#ff9a8b,#ff6a88); }
    .bar .line { width: 90px; background: #cfd1ee; }
    .b { position: absolute; max-width: 170px; padding: 10px 12px; border-radius: 14px; font-size: 13px; line-height: 1.35; opacity: 0; animation: pop 6s ease-out infinite; }
    .in { left: 16px; background: #eef0ff; color: #1b1560; border-bottom-left-radius: 4px; }
    .out { right: 16px; background: #3b2bff; color: #fff; border-bottom-right-radius: 4px; }
    .b1 { top: 64px; animation-delay: 0s; } .b2 { top: 118px; animation-delay: .6s; } .b3 { top: 172px; animation-delay: 1.3s; }
    .b4 { top: 244px; animation-delay: 2.1s; } .b5 { top: 298px; animation-delay: 2.9s; }
    @keyframes pop { 0% { opacity: 0; transform: translateY(14px) scale(.9); } 6%, 88% { opacity: 1; transform: none; } 96%,100% { opacity: 0; transform: translateY(-8px); } }
    .typing { position: absolute; left: 16px; top: 350px; display: flex; gap: 5px; padding: 10px 12px; background: #eef0ff; border-radius: 14px; }
    .typing i { width: 7px; height: 7px; border-radius: 50%; background: #8b86c9; animation: dot 1.2s ease-in-out infinite; }
    .typing i:nth-child(2) { animation-delay: .2s; } .typing i:nth-child(3) { animation-delay: .4s; }
    @keyframes dot { 0%,100% { transform: translateY(0); opacity: .4; } 50% { transform: translateY(-4px); opacity: 1; } }
  `, `<div class="card phone"><div class="bar"><div class="av"></div><div class="line"></div></div>
      <div class="b in b1">Are you coming tonight?</div>
      <div class="b out b2">Yes! Calling you in 5</div>
      <div class="b in b3">Great, I’ll share the event chat</div>
      <div class="b out b4">Photos from yesterday</div>
      <div class="b in b5">Love them!</div>
      <div class="typing"><i></i><i></i><i></i></div></div>`),

  blogs: scene(`
    .feed { position: absolute; left: 100px; top: 0; width: 280px; height: 480px; overflow: hidden; }
    .track { animation: scroll 6s linear infinite; }
    @keyframes scroll { from { transform: translateY(0); } to { transform: translateY(-330px); } }
    .post { position: relative; margin: 24px 0 0; height: 141px; padding: 14px; }
    .post .card { inset: 0; }
    .post .in { position: relative; display: grid; grid-template-columns: 92px 1fr; gap: 12px; }
    .img { height: 92px; border-radius: 12px; }
    .i1 { background: linear-gradient(135deg,#ffd36e,#ff7a59); } .i2 { background: linear-gradient(135deg,#5fe3c0,#2f80ed); } .i3 { background: linear-gradient(135deg,#c471f5,#fa71cd); }
    .t { display: flex; flex-direction: column; gap: 9px; padding-top: 4px; }
    .t .line:first-child { background: #c9cbf0; height: 12px; width: 90%; }
    .heart { position: relative; margin-top: 10px; color: #ff4d6d; font-size: 20px; animation: beat 1.5s ease-in-out infinite; transform-origin: 10px 14px; display: inline-block; }
    @keyframes beat { 0%,100% { transform: scale(1); } 15% { transform: scale(1.3); } 30% { transform: scale(1); } }
  `, `<div class="feed"><div class="track">${[1, 2, 3, 1, 2, 3].map((n) => `
      <div class="post"><div class="card" style="position:absolute"></div><div class="in"><div class="img i${n}"></div>
      <div class="t"><div class="line"></div><div class="line"></div><div class="line" style="width:70%"></div><span class="heart">♥</span></div></div></div>`).join('')}
    </div></div>`),

  events: scene(`
    .cal { left: 70px; top: 60px; width: 340px; height: 300px; padding: 20px; }
    .head { display: flex; justify-content: space-between; align-items: center; margin-bottom: 14px; font-weight: bold; color: #1b1560; font-size: 17px; }
    .grid { display: grid; grid-template-columns: repeat(7, 1fr); gap: 8px; }
    .d { height: 30px; border-radius: 9px; background: #f1f2fb; display: flex; align-items: center; justify-content: center; font-size: 12px; color: #6b6a94; }
    .hit { animation: hit 6s ease-in-out infinite; }
    @keyframes hit { 0%,10% { background: #f1f2fb; color: #6b6a94; } 16%,80% { background: #3b2bff; color: #fff; transform: scale(1.08); } 90%,100% { background: #f1f2fb; color: #6b6a94; } }
    .pop { left: 140px; top: 330px; width: 250px; padding: 14px 16px; display: flex; gap: 12px; align-items: center; animation: rise 6s ease-out infinite; opacity: 0; }
    @keyframes rise { 0%,22% { opacity: 0; transform: translateY(20px); } 30%,85% { opacity: 1; transform: none; } 95%,100% { opacity: 0; } }
    .pin { width: 38px; height: 38px; border-radius: 12px; background: linear-gradient(135deg,#5fe3c0,#12b886); }
    .pop .t { flex: 1; display: flex; flex-direction: column; gap: 7px; } .pop .t .line:first-child { background: #c9cbf0; width: 80%; }
  `, `<div class="card cal"><div class="head"><span>March</span><span style="color:#3b2bff">2025</span></div><div class="grid">
      ${Array.from({ length: 35 }, (_, i) => `<div class="d ${[11, 18, 26].includes(i) ? 'hit' : ''}" style="${[18].includes(i) ? 'animation-delay:.8s' : [26].includes(i) ? 'animation-delay:1.6s' : ''}">${(i % 31) + 1}</div>`).join('')}
    </div></div><div class="card pop"><div class="pin"></div><div class="t"><div class="line"></div><div class="line" style="width:55%"></div></div></div>`),

  tags: scene(`
    .tag { position: absolute; padding: 9px 16px; border-radius: 22px; background: #fff; color: #2a1fc7; font-size: 16px; font-weight: bold; box-shadow: 0 10px 26px rgba(6,0,60,.3); animation: float 6s ease-in-out infinite; }
    @keyframes float { 0%,100% { transform: translate(0,0); } 25% { transform: translate(8px,-10px); } 50% { transform: translate(0,-4px); } 75% { transform: translate(-8px,6px); } }
    .on { animation: float 6s ease-in-out infinite, pick 6s ease-in-out infinite; }
    @keyframes pick { 0%,20%,85%,100% { background: #fff; color: #2a1fc7; } 30%,75% { background: #5fe3c0; color: #06392c; } }
    .strip { left: 60px; top: 360px; width: 360px; height: 76px; padding: 14px; display: flex; gap: 10px; }
    .thumb { flex: 1; border-radius: 10px; animation: pulse 6s ease-in-out infinite; }
    @keyframes pulse { 0%,30% { opacity: .25; } 40%,85% { opacity: 1; } 100% { opacity: .25; } }
  `, `${[
      ['#music', 60, 60, 0], ['#travel', 250, 50, 0.7], ['#design', 120, 130, 1.4], ['#food', 310, 140, 0.3],
      ['#science', 40, 210, 1.1], ['#sport', 220, 220, 2.0], ['#art', 360, 280, 0.9], ['#tech', 120, 285, 1.7],
    ].map(([label, x, y, delay], i) => `<div class="tag ${i % 3 === 0 ? 'on' : ''}" style="left:${x}px;top:${y}px;animation-delay:-${delay}s${i % 3 === 0 ? `,${delay}s` : ''}">${label}</div>`).join('')}
    <div class="card strip">${['#ffd36e,#ff7a59', '#5fe3c0,#2f80ed', '#c471f5,#fa71cd', '#84fab0,#8fd3f4'].map((g, i) => `<div class="thumb" style="background:linear-gradient(135deg,${g});animation-delay:${i * 0.25}s"></div>`).join('')}</div>`),

  notifications: scene(`
    .bell { position: absolute; left: 190px; top: 44px; width: 100px; height: 100px; border-radius: 30px; background: #fff; display: flex; align-items: center; justify-content: center; box-shadow: 0 14px 40px rgba(6,0,60,.35); }
    .bell svg { width: 54px; height: 54px; animation: ring 3s ease-in-out infinite; transform-origin: 50% 10%; }
    @keyframes ring { 0%,40%,100% { transform: rotate(0); } 5% { transform: rotate(16deg); } 10% { transform: rotate(-14deg); } 15% { transform: rotate(10deg); } 20% { transform: rotate(-6deg); } 25% { transform: rotate(0); } }
    .badge { position: absolute; right: -8px; top: -8px; min-width: 30px; height: 30px; border-radius: 15px; background: #ff4d6d; color: #fff; font-weight: bold; font-size: 15px; display: flex; align-items: center; justify-content: center; border: 3px solid #2a1fc7; }
    .n { left: 60px; width: 360px; height: 64px; padding: 12px 14px; display: flex; align-items: center; gap: 12px; opacity: 0; animation: slide 6s ease-out infinite; }
    @keyframes slide { 0% { opacity: 0; transform: translateX(60px); } 8%,86% { opacity: 1; transform: none; } 96%,100% { opacity: 0; } }
    .n .dot { width: 40px; height: 40px; border-radius: 50%; flex: none; }
    .n .t { flex: 1; display: flex; flex-direction: column; gap: 8px; } .n .t .line:first-child { background: #c9cbf0; width: 70%; }
    .count::after { content: '1'; animation: count 6s steps(1) infinite; }
    @keyframes count { 0% { content: '1'; } 25% { content: '2'; } 45% { content: '3'; } 100% { content: '3'; } }
  `, `<div class="bell"><svg viewBox="0 0 24 24"><path fill="#3b2bff" d="M12 22a2.5 2.5 0 0 0 2.45-2h-4.9A2.5 2.5 0 0 0 12 22Zm7-6V11a7 7 0 0 0-5.5-6.84V3.5a1.5 1.5 0 0 0-3 0v.66A7 7 0 0 0 5 11v5l-2 2v1h18v-1Z"/></svg><div class="badge count"></div></div>
    ${[['#ff9a8b,#ff6a88', 0], ['#5fe3c0,#12b886', 1.5], ['#ffd36e,#ff9f43', 2.7]].map(([g, d], i) => `<div class="card n" style="top:${180 + i * 84}px;animation-delay:${d}s"><div class="dot" style="background:linear-gradient(135deg,${g})"></div><div class="t"><div class="line"></div><div class="line" style="width:45%"></div></div></div>`).join('')}`),

  did: scene(`
    .id { left: 60px; top: 90px; width: 360px; height: 230px; padding: 22px; display: grid; grid-template-columns: 120px 1fr; gap: 20px; }
    .photo { width: 120px; height: 150px; border-radius: 14px; background: linear-gradient(160deg,#c3c6f5,#8f95e6); position: relative; overflow: hidden; }
    .photo::before { content: ''; position: absolute; left: 35px; top: 28px; width: 50px; height: 50px; border-radius: 50%; background: #eef0ff; }
    .photo::after { content: ''; position: absolute; left: 15px; top: 88px; width: 90px; height: 80px; border-radius: 45px 45px 0 0; background: #eef0ff; }
    .lines { display: flex; flex-direction: column; gap: 12px; padding-top: 8px; } .lines .line:first-child { background: #c9cbf0; height: 14px; width: 85%; }
    .qr { position: absolute; right: 22px; bottom: 22px; width: 76px; height: 76px; display: grid; grid-template-columns: repeat(7, 1fr); gap: 2px; }
    .qr i { background: #1b1560; border-radius: 1px; } .qr i.o { background: transparent; }
    .scan { position: absolute; left: 60px; width: 360px; height: 4px; background: linear-gradient(90deg, transparent, #5fe3c0, transparent); box-shadow: 0 0 18px #5fe3c0; animation: scan 6s ease-in-out infinite; }
    @keyframes scan { 0% { top: 92px; opacity: 0; } 5% { opacity: 1; } 45% { top: 316px; opacity: 1; } 50%,100% { top: 316px; opacity: 0; } }
    .ok { position: absolute; left: 205px; top: 350px; width: 70px; height: 70px; border-radius: 50%; background: #12b886; display: flex; align-items: center; justify-content: center; box-shadow: 0 10px 30px rgba(0,0,0,.3); animation: ok 6s ease-out infinite; opacity: 0; }
    @keyframes ok { 0%,48% { opacity: 0; transform: scale(.4); } 56% { opacity: 1; transform: scale(1.1); } 60%,90% { opacity: 1; transform: scale(1); } 98%,100% { opacity: 0; } }
  `, `<div class="card id"><div class="photo"></div><div class="lines"><div class="line"></div><div class="line"></div><div class="line" style="width:60%"></div><div class="line" style="width:75%"></div></div>
      <div class="qr">${Array.from({ length: 49 }, (_, i) => `<i class="${(i * 7919) % 5 < 2 ? 'o' : ''}"></i>`).join('')}</div></div>
    <div class="scan"></div><div class="ok"><svg width="36" height="36" viewBox="0 0 24 24"><path fill="none" stroke="#fff" stroke-width="3" stroke-linecap="round" stroke-linejoin="round" d="M5 12.5l4.5 4.5L19 7.5"/></svg></div>`),
};

/** Still pictures: the welcome page and the key-backup page. */
export const stills = {
  welcome: scene(`
    .logo-wrap { position: absolute; left: 140px; top: 110px; width: 200px; height: 200px; border-radius: 56px; background: #fff; display: flex; align-items: center; justify-content: center; box-shadow: 0 18px 44px rgba(6,0,60,.45); }
    .logo { width: 168px; height: 168px; }
    .bubble { position: absolute; background: #fff; border-radius: 18px; padding: 12px 16px; font-size: 18px; font-weight: bold; color: #2a1fc7; box-shadow: 0 14px 36px rgba(6,0,60,.35); }
    .chip { position: absolute; width: 46px; height: 46px; border-radius: 14px; box-shadow: 0 10px 24px rgba(6,0,60,.3); }
  `, `<div class="logo-wrap"><img class="logo" src="LOGO" alt=""></div>
    <div class="bubble" style="left:40px;top:60px">Hi there!</div>
    <div class="bubble" style="right:36px;top:320px;font-size:15px">Welcome to velmora</div>
    <div class="chip" style="left:70px;top:330px;background:linear-gradient(135deg,#5fe3c0,#12b886)"></div>
    <div class="chip" style="left:360px;top:90px;background:linear-gradient(135deg,#ffd36e,#ff7a59)"></div>
    <div class="chip" style="left:320px;top:200px;width:30px;height:30px;border-radius:10px;background:linear-gradient(135deg,#c471f5,#fa71cd)"></div>`),
  key: scene(`
    .shield { position: absolute; left: 140px; top: 90px; width: 200px; height: 240px; filter: drop-shadow(0 18px 40px rgba(6,0,60,.45)); }
    .keyc { position: absolute; left: 150px; top: 330px; width: 180px; height: 64px; padding: 12px 16px; display: flex; gap: 10px; align-items: center; }
    .keyc i { flex: 1; height: 12px; border-radius: 6px; background: #e4e5f5; } .keyc i:first-child { background: #5fe3c0; }
  `, `<svg class="shield" viewBox="0 0 100 120"><path d="M50 4 92 20v34c0 30-19 52-42 62C27 106 8 84 8 54V20Z" fill="#fff"/>
      <circle cx="40" cy="56" r="14" fill="none" stroke="#3b2bff" stroke-width="7"/><path d="M51 60h28v9h-7v8h-8v-8h-13Z" fill="#3b2bff"/></svg>
    <div class="card keyc"><i></i><i></i><i></i><i></i></div>`),
};
