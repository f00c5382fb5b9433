// Scores the hands written by mahjong_peer_hands with the peer library and
// compares han, fu and points with ours. Differences the rules of our engine
// make on purpose are counted under their reason; any other difference
// fails the check.
//   node peer_check.js HANDS_FILE PEER_MODULE_FOLDER
'use strict';

const fs = require('fs');
const path = require('path');
const Majiang = require(path.join(process.argv[3], '@kobalab/majiang-core'));

// The peer's rules set to ours where ours are a plain choice: a pair of the
// double wind is 2 fu, red fives only among the circles (two of them).
const rule = Majiang.rule({ '連風牌は2符': true, '赤牌': { m: 0, p: 2, s: 0 } });

// Yaku of our engine that the peer does not know: those hands are left out.
const kLocalYaku = { 6: '大車輪', 9: '百万石', 11: '四連刻', 26: '三連刻' };

const reasons = {
    triplet: 'a concealed triplet of the winning kind earns 2 wait fu with us (a shanpon wait counts as a wait); ' +
             'the peer gives none',
    run: 'three kinds in a row held three times each are read one way only with us (as triplets); ' +
         'the peer tries the sequences too',
    tie: 'readings with the same points and han but different fu: the later reading wins with us (equal ones ' +
         'replace), the peer keeps the one with more fu',
    peerRed: 'both red fives in one hand: the peer, built for one red five per suit, counts only one of them ' +
             'as dora of its kind for each 4-circle indicator',
    doubleYakuman: 'nine gates with nine waits and thirteen orphans with thirteen waits are a single yakuman with us; ' +
                   'the peer counts them double',
};

const lines = fs.readFileSync(process.argv[2], 'utf8').split('\n').filter(l => l);
let compared = 0, left = 0, agreed = 0, wins = 0, waitHands = 0;
const explained = {};
const failures = [];

for (const line of lines) {
    const h = JSON.parse(line);
    // The waits of the thirteen tiles before the win, against Util.tingpai.
    const peerWaits = (Majiang.Util.tingpai(Majiang.Shoupai.fromString(h.before)) || []).slice().sort();
    const ourWaits = h.waits.slice().sort();
    ++waitHands;
    if (peerWaits.join() !== ourWaits.join())
        failures.push(`${h.before}: our waits ${ourWaits}, the peer's ${peerWaits}`);
    if (h.ours.yaku.some(y => kLocalYaku[y[0]])) {
        ++left;
        continue;
    }
    ++compared;
    const param = Majiang.Util.hule_param({
        rule, menfeng: h.menfeng, zhuangfeng: h.zhuangfeng, lizhi: h.lizhi, yifa: h.yifa,
        lingshang: h.lingshang, haidi: h.haidi, baopai: h.baopai,
    });
    let peer = Majiang.Util.hule(Majiang.Shoupai.fromString(h.hand), h.rongpai, param);
    // A complete hand without a yaku comes back without its yaku list.
    if (peer && !peer.hupai)
        peer = undefined;
    const ours = h.ours;
    const peerTotal = peer ? peer.defen : 0;
    const yakuman = ours.han >= 100;
    const peerHan = peer ? (peer.damanguan ? peer.damanguan * 100 : peer.fanshu) : 0;
    const same = peerTotal === ours.total && (!peer || (peerHan === ours.han && (yakuman || peer.fu === ours.fu)));
    if (ours.total > 0)
        ++wins;
    if (same) {
        ++agreed;
        continue;
    }
    let reason = null;
    // The wait fu only ever raise our fu, at the same han.
    if (h.notes.winTriplet && peer && peerHan === ours.han && ours.fu === peer.fu + 10)
        reason = 'triplet';
    else if (h.notes.tripletRun)
        reason = 'run';
    else if (peer && peerTotal === ours.total && peerHan === ours.han)
        reason = 'tie';
    else if (h.notes.redFives === 2 && ours.han === peerHan + h.baopai.filter(p => p === 'p4').length &&
             h.baopai.includes('p4'))
        reason = 'peerRed';
    else if (yakuman && peer && peer.damanguan === 2 && ours.yaku.some(y => y[0] === 4 || y[0] === 17))
        reason = 'doubleYakuman';
    if (reason) {
        explained[reason] = (explained[reason] || 0) + 1;
        continue;
    }
    failures.push(`${h.hand} ${h.rongpai || 'tsumo'} seat ${h.menfeng} round ${h.zhuangfeng} riichi ${h.lizhi}` +
        ` dora ${h.baopai}: ours ${ours.total} (${ours.han} han ${ours.fu} fu: ${ours.yaku.map(y => y[2] + y[1])})` +
        `, peer ${peerTotal}` + (peer ? ` (${peerHan} han ${peer.fu} fu: ${peer.hupai.map(y => y.name + y.fanshu)})` : ''));
}

console.log(`${compared} hands compared (${wins} winning with us), ${agreed} agree; ${left} with local yaku left out; ` +
            `waits of ${waitHands} thirteen-tile hands compared`);
for (const r of Object.keys(explained))
    console.log(`  ${explained[r]} differ on purpose: ${reasons[r]}`);
for (const f of failures.slice(0, 40))
    console.log('DIFFERENT: ' + f);
if (failures.length) {
    console.log(`${failures.length} unexplained differences`);
    process.exit(1);
}
