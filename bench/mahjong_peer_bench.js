// The peer side of the mahjong benchmark: times Util.hule on every winning
// hand and Util.tingpai on every thirteen-tile hand of the file, the best of
// several passes, and writes nanoseconds per hand as JSON.
//   node mahjong_peer_bench.js HANDS_FILE PEER_MODULE_FOLDER OUT_FILE
'use strict';

const fs = require('fs');
const path = require('path');
const Majiang = require(path.join(process.argv[3], '@kobalab/majiang-core'));

const rule = Majiang.rule({ '連風牌は2符': true, '赤牌': { m: 0, p: 2, s: 0 } });
const hands = fs.readFileSync(process.argv[2], 'utf8').split('\n').filter(l => l).map(l => {
    const h = JSON.parse(l);
    return {
        shoupai: Majiang.Shoupai.fromString(h.hand),
        before: Majiang.Shoupai.fromString(h.before),
        rongpai: h.rongpai,
        param: Majiang.Util.hule_param({
            rule, menfeng: h.menfeng, zhuangfeng: h.zhuangfeng, lizhi: h.lizhi, yifa: h.yifa,
            lingshang: h.lingshang, haidi: h.haidi, baopai: h.baopai,
        }),
    };
});

function best(passes, work) {
    let fastest = Infinity;
    for (let p = 0; p < passes; ++p) {
        const start = process.hrtime.bigint();
        work();
        const ns = Number(process.hrtime.bigint() - start);
        fastest = Math.min(fastest, ns);
    }
    return fastest / hands.length;
}

let sink = 0;
const hule = best(7, () => {
    for (const h of hands) {
        const r = Majiang.Util.hule(h.shoupai, h.rongpai, h.param);
        sink += r ? r.defen : 0;
    }
});
const tingpai = best(7, () => {
    for (const h of hands)
        sink += Majiang.Util.tingpai(h.before).length;
});
fs.writeFileSync(process.argv[4], JSON.stringify({ hule_ns: hule, tingpai_ns: tingpai, sink }));
