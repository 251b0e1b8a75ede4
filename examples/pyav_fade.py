"""veilwash in FFmpeg's filter graph from Python, through PyAV (python3-av).

Fades a 3 s test clip in from black over 2 s and writes it to the file named
on the command line. FFmpeg's frei0r filter finds veilwash.so in
/usr/lib/frei0r-1, or in FREI0R_PATH; its times are milliseconds.
"""
import sys

import av
import av.filter

source = av.open("testsrc2=size=320x240:rate=25:duration=3", format="lavfi")
video = source.streams.video[0]
output = av.open(sys.argv[1], "w")
encoded = output.add_stream("libx264", rate=25)
encoded.width, encoded.height, encoded.pix_fmt = 320, 240, "yuv420p"

graph = av.filter.Graph()
chain = [graph.add_buffer(template=video),
         graph.add("format", "rgba"),
         graph.add("frei0r", "veilwash:y|n|2000|0"),  # fade in, colour, 2000 ms, from 0
         graph.add("format", "yuv420p"),
         graph.add("buffersink")]
for a, b in zip(chain, chain[1:]):
    a.link_to(b)
graph.configure()

frames = 0
for frame in source.decode(video):
    graph.push(frame)
    faded = graph.pull()
    faded.pts = frames
    output.mux(encoded.encode(faded))
    frames += 1
output.mux(encoded.encode(None))
output.close()
print(f"veilwash faded {frames} frames into {sys.argv[1]}")
