#!/usr/bin/env python3
"""Checks the golden files of one release folder against the formulas of the
vault, the sealed record, the update state and the POSIX device-key blob,
computed here with Python's hmac and the cryptography package (AES-GCM), not
with our code. Run by hand on a new folder: python3 check_golden.py 1.1.18"""
import base64, hashlib, hmac, json, os, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

folder = sys.argv[1]
def path(name): return os.path.join(folder, name)
def hkdf(salt, ikm, info):
    prk = hmac.new(salt, ikm, hashlib.sha256).digest()
    return hmac.new(prk, info + b'\x01', hashlib.sha256).digest()
def open_sealed(key, s, ad):
    commit = hmac.new(key, b'zenk-vault key-commitment v1' + ad, hashlib.sha256).digest()
    assert commit == base64.b64decode(s['commit']), 'key commitment'
    return AESGCM(key).decrypt(base64.b64decode(s['nonce']), base64.b64decode(s['ct']), ad)

K = {k: bytes.fromhex(v) for k, v in (l.split() for l in open(path('vault-keys.txt')))}
f = json.load(open(path('vault.json')))
vid = base64.b64decode(f['vault_id'])
# The test provider's blob: "fzk1", the entropy's length and bytes, the key.
blob = base64.b64decode(f['device']['blob'])
assert blob[:5] == b'fzk1\x10' and blob[5:21] == vid and blob[21:] == K['device_key']
dev = K['device_key']
assert hkdf(vid, dev, b'zenk-vault totp-wrap v1') == K['totp_wrap_key']
assert hkdf(vid, dev, b'zenk-vault state-mac v1') == K['state_mac_key']
p, a = f['totp']['params'], f['argon']
def ad(label):
    return ('zenk-vault %s v1|%s|%d|%d|%d|%s|%d|%d' % (label, vid.hex(), a['m_kib'], a['t'],
            a['p'], p['alg'], p['digits'], p['period'])).encode()
assert open_sealed(K['totp_wrap_key'], f['totp']['secret'], ad('totp')) == K['totp_secret']
assert hkdf(vid, K['password_key'] + dev + K['totp_secret'], b'zenk-vault kek v1') == K['kek']
assert open_sealed(K['kek'], f['dek'], ad('dek')) == K['data_key']
codes = open(path('recovery-codes.txt')).read().split()
assert len(codes) == len(f['recovery']) == 10
for i, entry in enumerate(f['recovery']):
    code_key = hkdf(base64.b64decode(entry['salt']), codes[i].replace('-', '').encode(),
                    b'zenk-vault recovery v1')
    recovery_kek = hkdf(vid, K['password_key'] + code_key, b'zenk-vault recovery-kek v1')
    if code_key == K['recovery_code_key']:
        assert recovery_kek == K['recovery_kek']
    assert open_sealed(recovery_kek, entry['dek'], ad('recovery')) == K['data_key']
st = f['state']
last = 'None' if st['last_step'] is None else 'Some(%d)' % st['last_step']
text = ('%s|%d|%d' % (last, st['failures'], st['locked_until'])).encode()
mac = hmac.new(K['state_mac_key'], b'zenk-vault state v1' + vid + text, hashlib.sha256).digest()
assert mac == K['state_mac'] == base64.b64decode(st['mac'])

r = open(path('record.txt')).read().strip()
assert r.startswith('ZNK3:')
r = json.loads(base64.urlsafe_b64decode(r[5:] + '=' * (-len(r[5:]) % 4)))
print('record:', r['c'], open_sealed(K['data_key'], r['s'],
      b'zenk-vault record v1\x00' + vid + b'\x00' + r['c'].encode()).decode())

u = json.load(open(path('update-state.txt')))
label = b'zenk-update-state v1'
d = base64.b64decode(u['d'])
assert d[:5] == b'fzk1' + bytes([len(label)]) and d[5:5 + len(label)] == label
print('update state:', open_sealed(d[5 + len(label):], u['s'], label).decode()[:60], '...')

b = base64.b64decode(open(path('device-key-posix.txt')).read())
machine = b'0123456789abcdef0123456789abcdef'
ad_posix = b'zenk-device-key posix v1\x00' + len(machine).to_bytes(8, 'big') + machine + bytes(range(0x10, 0x20))
assert b[0] == 1
assert AESGCM(bytes(range(0xa0, 0xc0))).decrypt(b[1:13], b[13:], ad_posix) == bytes(range(0x40, 0x60))
print('all checks pass')
