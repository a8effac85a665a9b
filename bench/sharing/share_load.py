#!/usr/bin/env python3
"""Load on apoapsis-share: many concurrent game-like clients browsing and voting.

Each client connects, says it is ready, takes credentials, then loops for the given time:
one category page (TOP, HOT or NEW, pages 0-2), the designs on it, and now and then a vote.
Prints answer-time percentiles, requests per second and the error count as one JSON object.

Usage: share_load.py --ports P1[,P2...] [--clients 1000] [--seconds 60] [--designs DIR]
Clients are spread over the ports (several server instances on one database).
"""

import argparse
import asyncio
import json
import multiprocessing
import os
import random
import time

SEP = "<JSON_SPLIT_INDICATOR>"
NS = "ServerControlSoftware.Externals.Shared."
READY = "ServerControlFramework.ServerControlLiberary.DataControllers.PacketSystem.Packets.ClientReadyPacket"
PING = "ServerTransferProgram.ServerControlLiberary.DataControllers.PacketSystem.Packets.PingPacket"


class Conn:
    def __init__(self, reader, writer):
        self.reader, self.writer, self.next_id = reader, writer, 1

    def send(self, packet):
        packet.setdefault("ResponseTo", -1)
        packet["PacketID"] = self.next_id
        self.next_id += 1
        self.writer.write((json.dumps(packet).replace("<", "\\u003c") + "\n").encode())
        return packet["PacketID"]

    async def request(self, packet):
        wanted = self.send(packet)
        while True:
            line = await self.reader.readline()
            if not line:
                raise ConnectionError("closed")
            for piece in line.decode().rstrip("\n").split(SEP):
                if not piece:
                    continue
                p = json.loads(piece)
                if p["ContainedType"] == PING:
                    self.send({"ContainedType": PING})
                elif p.get("ResponseTo") == wanted:
                    return p


async def connect(port):
    reader, writer = await asyncio.open_connection("127.0.0.1", port, limit=4 << 20)
    c = Conn(reader, writer)
    c.send({"ContainedType": READY})
    answer = await c.request({"ContainedType": NS + "Packets.GenerateAuthPacket"})
    if not answer["Success"]:
        raise RuntimeError("no credentials: " + answer["Error"])
    return c, answer["Credentials"]


async def prefill(port, designs, count):
    c, creds = await connect(port)
    texts = list(designs.values())
    for i in range(count):
        answer = await c.request({"ContainedType": NS + "RequestPackets.UploadRocketRequest", "Credentials": creds,
                                  "toUpload": {"Title": "Load design %d" % i, "Description": "", "JSON": texts[i % len(texts)]}})
        if not answer["Success"]:
            raise RuntimeError("prefilling failed: " + answer["Error"])
    c.writer.close()


async def client(port, until, times, errors, counts):
    try:
        c, creds = await connect(port)
    except Exception as e:  # noqa: BLE001 - every failure counts
        errors.append("connect: %s" % e)
        return
    rng = random.Random()
    while time.monotonic() < until:
        try:
            start = time.monotonic()
            page = await c.request({"ContainedType": NS + "RequestPackets.CategoryRequestPacket", "Credentials": creds,
                                    "Page": rng.randrange(3), "PageLenght": 0,
                                    "Category": {"categoryName": rng.choice(["TOP", "HOT", "NEW"])}})
            times.append(time.monotonic() - start)
            counts[0] += 1
            if not page["Success"]:
                errors.append(page["Error"])
                continue
            for rocket_id in page["onPage"][:3]:
                start = time.monotonic()
                got = await c.request({"ContainedType": NS + "RequestPackets.DownloadRequestPacket",
                                       "Credentials": creds, "targetRocket": rocket_id})
                times.append(time.monotonic() - start)
                counts[0] += 1
                if not got["Success"]:
                    errors.append(got["Error"])
            if page["onPage"] and rng.random() < 0.3:
                start = time.monotonic()
                vote = await c.request({"ContainedType": NS + "RequestPackets.VotePacket", "Credentials": creds,
                                        "voteOn": rng.choice(page["onPage"]), "vote": rng.random() < 0.7})
                times.append(time.monotonic() - start)
                counts[0] += 1
                if not vote["Success"]:
                    errors.append(vote["Error"])
            await asyncio.sleep(rng.uniform(0.05, 0.3))  # a player looking at the page
        except Exception as e:  # noqa: BLE001
            errors.append("%s: %s" % (type(e).__name__, e))
            return
    c.writer.close()


async def run_share(ports, clients, offset, seconds):
    times, errors, counts = [], [], [0]
    until = time.monotonic() + seconds
    tasks = [asyncio.create_task(client(ports[(offset + i) % len(ports)], until, times, errors, counts))
             for i in range(clients)]
    await asyncio.gather(*tasks)
    return times, errors, counts[0]


def process_main(args):
    ports, clients, offset, seconds = args
    return asyncio.run(run_share(ports, clients, offset, seconds))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ports", required=True)
    ap.add_argument("--clients", type=int, default=1000)
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--designs", default=os.path.join(os.path.dirname(__file__), "../../content/designs"))
    ap.add_argument("--prefill-designs", type=int, default=60)
    # One Python process keeps up with about 2,000 answers a second: spread the clients so
    # that the times measure the server, not the load generator.
    ap.add_argument("--processes", type=int, default=8)
    args = ap.parse_args()
    ports = [int(p) for p in args.ports.split(",")]
    designs = {}
    for name in sorted(os.listdir(args.designs)):
        with open(os.path.join(args.designs, name), encoding="utf-8") as f:
            designs[name] = f.read()
    asyncio.run(prefill(ports[0], designs, args.prefill_designs))
    begin = time.monotonic()
    shares = [(ports, args.clients // args.processes + (1 if i < args.clients % args.processes else 0),
               i, args.seconds) for i in range(args.processes)]
    with multiprocessing.Pool(args.processes) as pool:
        results = pool.map(process_main, shares)
    elapsed = time.monotonic() - begin
    times = sorted(t for r in results for t in r[0])
    errors = [e for r in results for e in r[1]]
    counts = [sum(r[2] for r in results)]

    def pct(q):
        return round(1000 * times[min(len(times) - 1, int(q * len(times)))], 2) if times else None

    print(json.dumps({"clients": args.clients, "instances": len(ports), "seconds": round(elapsed, 1),
                      "requests": counts[0], "requests_per_second": round(counts[0] / elapsed, 1),
                      "p50_ms": pct(0.50), "p99_ms": pct(0.99), "errors": len(errors),
                      "first_errors": errors[:5]}))


if __name__ == "__main__":
    main()
