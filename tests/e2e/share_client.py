#!/usr/bin/env python3
"""A second, independent client of the sharing protocol (standard library only).

Speaks the line framing and the JSON envelope by hand and runs every flow the game uses against a
running apoapsis-share: credentials, upload, categories and pages, download, vote and revoke,
delete (own and someone else's), the upload limit, a bad credential, pings, the line cap, and the
web side (master-info document, gallery pages, search, design files).

Usage: share_client.py --port P --web-port W --designs DIR --upload-limit N
                       [--tls-ca PEM] [--second-port P2] [--second-web-port W2]
Prints one "ok ..." line per flow; exits 1 at the first failure.
"""

import argparse
import json
import os
import socket
import ssl
import sys
import time
import urllib.error
import urllib.request

SEP = "<JSON_SPLIT_INDICATOR>"
NS = "ServerControlSoftware.Externals.Shared."
T = {
    "gen": NS + "Packets.GenerateAuthPacket",
    "cred": NS + "ResponsePacket.CredGenResponse",
    "check": NS + "Packets.CheckAuthPacket",
    "error": NS + "Packets.ServerErrorPacket",
    "cat": NS + "RequestPackets.CategoryRequestPacket",
    "catr": NS + "ResponsePacket.CategoryResponsePacket",
    "dl": NS + "RequestPackets.DownloadRequestPacket",
    "dlr": NS + "ResponsePacket.RocketResponsePacket",
    "up": NS + "RequestPackets.UploadRocketRequest",
    "upr": NS + "ResponsePacket.RocketUploadResponse",
    "vote": NS + "RequestPackets.VotePacket",
    "voter": NS + "ResponsePacket.VoteResponse",
    "del": NS + "RequestPackets.DeletePacket",
    "ready": "ServerControlFramework.ServerControlLiberary.DataControllers.PacketSystem.Packets.ClientReadyPacket",
    "ping": "ServerTransferProgram.ServerControlLiberary.DataControllers.PacketSystem.Packets.PingPacket",
}


def fail(message):
    print("FAIL " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


class Client:
    def __init__(self, host, port, tls_context):
        raw = socket.create_connection((host, port), timeout=10)
        self.sock = tls_context.wrap_socket(raw, server_hostname=host) if tls_context else raw
        self.buffer = b""
        self.next_id = 1000
        self.pings = 0
        self.send([{"ContainedType": T["ready"]}])

    def send(self, packets):
        texts = []
        for p in packets:
            envelope = {"ContainedType": p["ContainedType"], "PacketID": p.get("PacketID", self.next_id),
                        "ResponseTo": -1, "Success": True, "Error": ""}
            envelope.update(p)
            self.next_id += 1
            # "<" only ever occurs inside JSON strings, where \u003c means the same.
            texts.append(json.dumps(envelope, separators=(",", ":")).replace("<", "\\u003c"))
        self.sock.sendall((SEP.join(texts) + "\n").encode("utf-8"))

    def read_line(self, timeout=10):
        self.sock.settimeout(timeout)
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode("utf-8")

    def packets(self, timeout=10):
        line = self.read_line(timeout)
        if line is None:
            return None
        return [json.loads(piece) for piece in line.split(SEP) if piece]

    def request(self, packet):
        packet = dict(packet)
        packet["PacketID"] = self.next_id
        self.send([packet])
        wanted = packet["PacketID"]
        while True:
            got = self.packets()
            check(got is not None, "connection closed while waiting for an answer to " + packet["ContainedType"])
            for p in got:
                if p["ContainedType"] == T["ping"]:
                    self.pings += 1
                    self.send([{"ContainedType": T["ping"]}])
                elif p.get("ResponseTo") == wanted:
                    return p


def authed(creds, kind, **members):
    p = {"ContainedType": T[kind], "Credentials": creds}
    p.update(members)
    return p


def new_player(client):
    answer = client.request({"ContainedType": T["gen"]})
    check(answer["ContainedType"] == T["cred"] and answer["Success"], "no credentials: %r" % answer)
    creds = answer["Credentials"]
    check(isinstance(creds["ID"], int) and len(creds["KEY1"]) >= 16 and len(creds["KEY2"]) >= 16,
          "odd credentials %r" % creds)
    return creds


def upload(client, creds, title, design_text):
    return client.request(authed(creds, "up", toUpload={
        "Title": title, "Description": "Uploaded before descriptions where supported.",
        "JSON": design_text, "ID": "", "Score": 0, "HotScore": 0, "Downloads": 0,
        "LocalUpvote": False, "LocalDownvote": False, "CanDelete": False}))


def page(client, creds, category, number=0, length=0):
    answer = client.request(authed(creds, "cat", Page=number, PageLenght=length,
                                   Category={"categoryName": category}))
    check(answer["ContainedType"] == T["catr"] and answer["Success"], "page failed: %r" % answer)
    return answer["onPage"]


def download(client, creds, rocket_id):
    return client.request(authed(creds, "dl", targetRocket=rocket_id))


def vote(client, creds, rocket_id, up):
    answer = client.request(authed(creds, "vote", voteOn=rocket_id, vote=up))
    check(answer["ContainedType"] == T["voter"] and answer["Success"], "vote failed: %r" % answer)
    return answer["Action"]


def web_get(base, path, context):
    with urllib.request.urlopen(base + path, context=context, timeout=10) as response:
        return response.status, response.read()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--web-port", type=int, required=True)
    ap.add_argument("--designs", required=True)
    ap.add_argument("--upload-limit", type=int, required=True)
    ap.add_argument("--tls-ca")
    ap.add_argument("--second-port", type=int)
    ap.add_argument("--second-web-port", type=int)
    ap.add_argument("--expect-previews", action="store_true")
    ap.add_argument("--only-publish", type=int, default=0,
                    help="share this many designs (stock designs in turn), wait for their pictures, stop")
    args = ap.parse_args()

    tls = None
    if args.tls_ca:
        tls = ssl.create_default_context(cafile=args.tls_ca)
    designs = {}
    for name in sorted(os.listdir(args.designs)):
        with open(os.path.join(args.designs, name), encoding="utf-8") as f:
            designs[name] = f.read()
    check(len(designs) >= 3, "need three stock designs")
    texts = list(designs.values())

    if args.only_publish:
        publisher = Client(args.host, args.port, tls)
        who = new_player(publisher)
        names = list(designs.keys())
        shared = []
        for i in range(args.only_publish):
            title = names[i % len(names)].rsplit(".", 1)[0].replace("_", " ").title()
            if i >= len(names):
                title += " Mk%d" % (i // len(names) + 1)
            answer = upload(publisher, who, title, texts[i % len(texts)])
            check(answer["Success"], "publishing failed: %r" % answer)
            shared.append(answer["rocketID"])
        base = "%s://%s:%d" % ("https" if tls else "http", args.host, args.web_port)
        deadline = time.monotonic() + 30
        for rocket_id in shared:
            while True:
                try:
                    web_get(base, "/preview/%s.png" % rocket_id, tls)
                    break
                except urllib.error.HTTPError:
                    check(time.monotonic() < deadline, "no preview picture was drawn")
                    time.sleep(0.1)
        print("published " + " ".join(shared))
        return

    a = Client(args.host, args.port, tls)
    b = Client(args.host, args.port, tls)
    alice, bob = new_player(a), new_player(b)
    check(alice["ID"] != bob["ID"] and alice["KEY1"] != bob["KEY1"], "two players got the same credentials")
    print("ok credentials")

    tricky = "Hopper <JSON_SPLIT_INDICATOR> \"quoted\" <b>bold</b> 火箭"
    ids = []
    for i, title in enumerate([tricky, "Orbiter Mk2", "Rover"]):
        answer = upload(a, alice, title, texts[i])
        check(answer["ContainedType"] == T["upr"] and answer["Success"], "upload failed: %r" % answer)
        check(answer.get("Credentials") is None, "an upload answer echoed credentials")
        ids.append(answer["rocketID"])
    print("ok upload")

    check(page(b, bob, "NEW", 0, 10) == ids[::-1], "NEW is not newest first")
    check(page(b, bob, "NEW", 0, 2) == ids[::-1][:2] and page(b, bob, "NEW", 1, 2) == ids[:1],
          "NEW pages do not follow on")
    check(page(b, bob, "NEW", 5) == [], "a page past the end is not empty")
    check(page(b, bob, "OWN") == [], "Bob owns designs he never shared")
    check(sorted(page(a, alice, "OWN", 0, 10)) == sorted(ids), "Alice's own designs are missing")
    error = a.request(authed(alice, "cat", Page=0, PageLenght=0, Category={"categoryName": "BEST"}))
    check(error["ContainedType"] == T["error"] and not error["Success"], "an unknown category was answered")
    print("ok categories and pages")

    got = download(b, bob, ids[0])
    check(got["ContainedType"] == T["dlr"], "download failed: %r" % got)
    rocket = got["response"]
    check(rocket["Title"] == tricky, "the title came back as %r" % rocket["Title"])
    check(json.loads(rocket["JSON"])["parts"] == json.loads(texts[0])["parts"], "the design changed on the way")
    check(not rocket["CanDelete"] and not rocket["LocalUpvote"], "Bob's flags are wrong")
    again = download(a, alice, ids[0])["response"]
    check(again["CanDelete"], "Alice may not delete her own design")
    check(again["Downloads"] == rocket["Downloads"] + 1, "downloads are not counted")
    print("ok download")

    check(vote(b, bob, ids[1], True) == "VOTE_PLACED", "the first vote was not placed")
    check(download(b, bob, ids[1])["response"]["Score"] == 1, "the vote did not count")
    check(download(b, bob, ids[1])["response"]["LocalUpvote"], "the up-vote is not shown to its voter")
    check(vote(b, bob, ids[1], True) != "VOTE_PLACED", "a second up-vote was not a revoke")
    check(download(b, bob, ids[1])["response"]["Score"] == 0, "the revoke did not count")
    check(vote(b, bob, ids[1], False) == "VOTE_PLACED", "a down-vote was not placed")
    check(vote(a, alice, ids[2], True) == "VOTE_PLACED", "Alice could not vote")
    check(page(b, bob, "TOP", 0, 10)[0] == ids[2] and page(b, bob, "TOP", 0, 10)[-1] == ids[1],
          "TOP is not by score")
    check(page(b, bob, "HOT", 0, 10)[0] == ids[2], "HOT does not lead with the recent vote")
    print("ok vote and revoke")

    refused = b.request(authed(bob, "del", Target=ids[2]))
    check(refused["ContainedType"] == T["error"] and not refused["Success"] and refused["Error"],
          "Bob deleted Alice's design: %r" % refused)
    check(ids[2] in page(b, bob, "NEW", 0, 10), "a refused delete deleted")
    done = a.request(authed(alice, "del", Target=ids[2]))
    check(done["Success"], "Alice could not delete her design: %r" % done)
    check(not download(b, bob, ids[2])["Success"], "a deleted design still downloads")
    print("ok delete own and someone else's")

    # Designs shared today and still there count towards the limit.
    room = args.upload_limit - len(page(a, alice, "OWN", 0, 50))
    answers = [upload(a, alice, "Extra %d" % i, texts[0]) for i in range(room + 1)]
    limited = [x for x in answers if not x["Success"]]
    check(limited and limited[0]["ContainedType"] == T["error"] and limited[0]["Task"] == "OP_UPLOAD_LIMIT"
          and limited[0]["Error"], "the upload limit did not hold: %r" % answers[-1])
    check(sum(1 for x in answers if x["Success"]) == room, "the limit counted wrong")
    check(not upload(b, bob, "Bad", "{\"saveName\": 5}")["Success"], "a broken design was taken")
    print("ok upload limit")

    for bad in [dict(alice, KEY2="0" * len(alice["KEY2"])), dict(alice, ID=bob["ID"]), None]:
        answer = b.request(authed(bad, "cat", Page=0, PageLenght=0, Category={"categoryName": "NEW"}))
        check(answer["Error"] == "AUTHENTICATION" and not answer["Success"], "a bad credential passed: %r" % bad)
    check(b.request(authed(bob, "check"))["Success"], "good credentials were refused")
    print("ok bad credential")

    # The server pings a quiet connection (the test runs it with a one-second ping interval).
    quiet = Client(args.host, args.port, tls)
    got = quiet.packets(timeout=5)
    check(got and got[0]["ContainedType"] == T["ping"], "no ping on a quiet connection")
    print("ok ping")

    # A line over the 1 MiB cap ends the connection before anything is parsed.
    big = Client(args.host, args.port, tls)
    try:
        big.sock.sendall(b"{" + b"x" * (1 << 20) + b"x\n")
        closed = big.read_line(timeout=5) is None
    except (ConnectionError, ssl.SSLError, OSError):
        closed = True
    check(closed, "an overlong line was taken")
    print("ok line cap")

    scheme = "https" if tls else "http"
    base = "%s://%s:%d" % (scheme, args.host, args.web_port)
    status, body = web_get(base, "/master-info", tls)
    info = json.loads(body)
    check(status == 200 and info["Version"]["Sharing"]["Client"] == "0.5" and "REDIRECT" in info,
          "bad master info %r" % info)
    status, body = web_get(base, "/top", tls)
    html = body.decode("utf-8")
    check(status == 200 and "Orbiter Mk2" in html and "&lt;b&gt;bold&lt;/b&gt;" in html and "<b>bold" not in html,
          "the gallery does not show the designs escaped")
    status, body = web_get(base, "/new?q=orbiter", tls)
    html = body.decode("utf-8")
    check("Orbiter Mk2" in html and "Rover" not in html, "search did not find exactly the one design")
    status, body = web_get(base, "/design/%s.json" % ids[1], tls)
    check(json.loads(body)["parts"] == json.loads(texts[1])["parts"], "the design file differs")
    if args.expect_previews:
        # Pictures are drawn after the upload is answered: wait a little for them.
        deadline = time.monotonic() + 20
        while True:
            try:
                status, body = web_get(base, "/preview/%s.png" % ids[1], tls)
                break
            except urllib.error.HTTPError:
                check(time.monotonic() < deadline, "no preview picture was drawn")
                time.sleep(0.1)
        check(body.startswith(b"\x89PNG\r\n\x1a\n") and len(body) > 1000, "the preview is no picture")
    print("ok gallery")

    if args.second_port:
        # Another instance on the same database sees the same designs and credentials.
        c = Client(args.host, args.second_port, tls)
        check(page(c, bob, "NEW", 0, 10)[:1] == page(b, bob, "NEW", 0, 10)[:1], "the instances disagree")
        carol = new_player(c)
        check(vote(c, carol, ids[1], True) == "VOTE_PLACED", "a vote on the second instance failed")
        check(download(a, alice, ids[1])["response"]["Score"] == 0, "the first instance missed the vote")
        if args.second_web_port:
            base2 = "%s://%s:%d" % (scheme, args.host, args.second_web_port)
            check("Orbiter Mk2" in web_get(base2, "/top", tls)[1].decode("utf-8"), "second gallery is empty")
        print("ok second instance")
    print("all flows passed")


if __name__ == "__main__":
    main()
