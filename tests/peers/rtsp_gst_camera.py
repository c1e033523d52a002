#!/usr/bin/python3
"""A camera for the RTSP tests: GStreamer's RTSP server (python3-gi, gir1.2-gst-rtsp-server-1.0) serving a
test picture on rtsp://127.0.0.1:<port>/stream1 (or --address) with Digest authentication required.

  rtsp_gst_camera.py --codec h264|h265|mjpeg [--audio] [--user u --password p] [--timeout s] [--port n]
                     [--unshared] [--multicast] [--size WxH] [--address a.b.c.d] [--backchannel FILE]

Prints "PORT <n>" once it serves, then one line per request the server handles:
  REQUEST <METHOD>   OPTIONS, DESCRIBE, SETUP, PLAY, GET_PARAMETER, TEARDOWN (from the client signals)
  CLOSED             a client connection ended
  BACKCHANNEL <n>    (--backchannel) n bytes of G.711 mu-law received in all, already written to FILE
Video is 320x240 (or --size) at 25 frames a second, a key frame every 25; --audio adds G.711 mu-law at 8000 Hz.
A stream no client has set up sends nothing (a client may set up some of the streams only).
--backchannel makes it an ONVIF camera (GStreamer's ONVIF server and media factory) that offers an audio back
channel to clients asking for it with "Require: www.onvif.org/ver20/backchannel": PCMU, payload type 0, 8000 Hz;
the depayloaded samples are appended to FILE.
"""
import argparse
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtsp", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402


def emit(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


VIDEO = {
    "h264": "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 bframes=0 "
    "! video/x-h264,profile=baseline ! rtph264pay name=pay0 pt=96 config-interval=-1",
    # Closed GOPs: every key picture an IDR, as cameras send (x265 would otherwise repeat CRA pictures).
    "h265": "x265enc tune=zerolatency speed-preset=ultrafast key-int-max=25 option-string=open-gop=0 "
    "! rtph265pay name=pay0 pt=96 config-interval=-1",
    # RFC 2435 carries 4:2:0 or 4:2:2 only.
    "mjpeg": "video/x-raw,format=I420 ! jpegenc quality=80 ! rtpjpegpay name=pay0 pt=26",
}


def on_session_output(pad, _info):
    return Gst.PadProbeReturn.OK if pad.is_linked() else Gst.PadProbeReturn.DROP


def drop_unset_streams(media):
    """GStreamer's server unblocks every stream of the media at PLAY, also those no client has set up (a
    talk-only client sets up the back channel alone). Their RTP sessions' outputs lead nowhere, so their
    sources stop with "not-linked" and post an error; when that error lands while the pipeline is still going
    to PLAYING, the change fails before the back channel's RTP source, added at PLAY, is started, and the
    session receives nothing. A camera sends only what was set up: a stream's packets are dropped where its
    RTP session's output has no sink. The server holds each stream's first packet at that output until PLAY;
    the probe goes on once the media is prepared, so that packet passes it after the server's own probe."""
    for index in range(media.n_streams()):
        pad = media.get_stream(index).get_srcpad()
        peer = pad.get_peer() if pad is not None else None  # no source pad: the back channel, which receives
        rtpbin = peer.get_parent_element() if peer is not None else None
        if rtpbin is None:
            continue
        output = rtpbin.get_static_pad(peer.get_name().replace("send_rtp_sink", "send_rtp_src"))
        if output is not None:
            output.add_probe(Gst.PadProbeType.BUFFER | Gst.PadProbeType.BUFFER_LIST, on_session_output)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--codec", default="h264", choices=sorted(VIDEO))
    parser.add_argument("--audio", action="store_true")
    parser.add_argument("--user", default="user")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--timeout", type=int, default=60)
    parser.add_argument("--port", type=int, default=0)
    # One pipeline per client: a shared media refuses a later client's DESCRIBE (503) once it plays.
    parser.add_argument("--unshared", action="store_true")
    # Streams go to a group of 239.1.2.0/24 (ports 5000 to 5100) for clients that ask for multicast.
    parser.add_argument("--multicast", action="store_true")
    parser.add_argument("--size", default="320x240", help="picture size, WIDTHxHEIGHT")
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--backchannel", help="file that receives the back channel's mu-law samples")
    args = parser.parse_args()

    Gst.init(None)
    width, height = (int(n) for n in args.size.split("x"))
    launch = ("( videotestsrc is-live=true pattern=ball ! video/x-raw,width=%d,height=%d,framerate=25/1 "
              "! videoconvert ! %s" % (width, height, VIDEO[args.codec]))
    if args.audio:
        launch += (" audiotestsrc is-live=true wave=sine ! audio/x-raw,rate=8000,channels=1 ! mulawenc "
                   "! rtppcmupay name=pay1 pt=0")
    launch += " )"

    # Only the ONVIF server accepts the back channel's Require header; its factory adds the back channel's
    # media to the session description of a client that sends it.
    server = GstRtspServer.RTSPOnvifServer() if args.backchannel else GstRtspServer.RTSPServer()
    server.set_address(args.address)
    server.set_service(str(args.port))

    factory = GstRtspServer.RTSPOnvifMediaFactory() if args.backchannel else GstRtspServer.RTSPMediaFactory()
    factory.set_launch(launch)
    if args.backchannel:
        factory.set_media_gtype(GstRtspServer.RTSPOnvifMedia.__gtype__)
        # The element named depay_backchannel states the RTP caps the camera takes; the samples end in an
        # appsink, written to the file here before the line that counts them.
        factory.set_backchannel_launch(
            "( capsfilter name=depay_backchannel caps=\"application/x-rtp,media=audio,payload=0,clock-rate=8000,"
            "encoding-name=PCMU\" ! rtppcmudepay ! appsink name=backchannel_sink emit-signals=true sync=false "
            "async=false )")
        sink_file = open(args.backchannel, "wb")
        received = [0]

        def on_sample(sink):
            sample = sink.emit("pull-sample")
            if sample is None:
                return Gst.FlowReturn.EOS
            buffer = sample.get_buffer()
            data = buffer.extract_dup(0, buffer.get_size())
            sink_file.write(data)
            sink_file.flush()
            received[0] += len(data)
            emit("BACKCHANNEL %d" % received[0])
            return Gst.FlowReturn.OK

        def on_media(_factory, media):
            sink = media.get_element().get_by_name("backchannel_sink")
            if sink is not None:
                sink.connect("new-sample", on_sample)

        factory.connect("media-configure", on_media)
    factory.connect("media-configure", lambda _factory, media: media.connect("prepared", drop_unset_streams))
    factory.set_shared(not args.unshared)
    factory.add_role_from_structure(Gst.Structure.from_string(
        "user, media.factory.access=(boolean)true, media.factory.construct=(boolean)true")[0])
    if args.multicast:
        pool = GstRtspServer.RTSPAddressPool()
        pool.add_range("239.1.2.1", "239.1.2.254", 5000, 5100, 1)
        factory.set_address_pool(pool)
        factory.set_protocols(GstRtsp.RTSPLowerTrans.UDP | GstRtsp.RTSPLowerTrans.UDP_MCAST)
    server.get_mount_points().add_factory("/stream1", factory)

    auth = GstRtspServer.RTSPAuth()
    auth.set_supported_methods(GstRtsp.RTSPAuthMethod.DIGEST)
    token = GstRtspServer.RTSPToken()
    token.set_string("media.factory.role", "user")
    auth.add_digest(args.user, args.password, token)
    server.set_auth(auth)

    def on_request(ctx, method):
        emit("REQUEST " + method)
        # What the client sent, so tests see the transport it asked for and the scheme it answered with.
        if method == "SETUP":
            found, transport = ctx.request.get_header(GstRtsp.RTSPHeaderField.TRANSPORT, 0)
            emit("TRANSPORT " + (transport if found == GstRtsp.RTSPResult.OK else "none"))
        found, require = ctx.request.get_header(GstRtsp.RTSPHeaderField.REQUIRE, 0)
        if found == GstRtsp.RTSPResult.OK:
            emit("REQUIRE %s %s" % (method, require))
        found, authorization = ctx.request.get_header(GstRtsp.RTSPHeaderField.AUTHORIZATION, 0)
        scheme = authorization.split(" ")[0] if found == GstRtsp.RTSPResult.OK and authorization else "none"
        emit("AUTH %s %s" % (method, scheme))

    def on_client(_server, client):
        session_pool = _server.get_session_pool()
        sessions = []

        def on_new_session(_c, session):
            session.set_timeout(args.timeout)
            sessions.append(session)

        def on_closed(_c):
            # GStreamer keeps a UDP session streaming until it times out after its connection closed. The
            # tests' clients take their ports from one range, so such a session's packets would land on a port
            # another test's client took meanwhile (and fix the payload type it expects). A session goes with
            # the connection that made it, as with many cameras.
            for session in sessions:
                session_pool.remove(session)
            sessions.clear()
            emit("CLOSED")

        for signal, method in (("options-request", "OPTIONS"), ("describe-request", "DESCRIBE"),
                               ("setup-request", "SETUP"), ("play-request", "PLAY"),
                               ("get-parameter-request", "GET_PARAMETER"), ("teardown-request", "TEARDOWN")):
            client.connect(signal, lambda _c, ctx, m=method: on_request(ctx, m))
        client.connect("closed", on_closed)
        client.connect("new-session", on_new_session)

    server.connect("client-connected", on_client)
    if server.attach(None) == 0:
        emit("ERROR attach")
        return 1
    emit("PORT %d" % server.get_bound_port())
    GLib.MainLoop().run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
