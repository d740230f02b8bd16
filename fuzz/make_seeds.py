#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/).

The seeds are the documented examples of each format: settings files, ExtData fragments,
logged frames, batch replies and terminal byte streams. Run it again after changing a seed
here; inputs that libFuzzer found (and crash inputs once fixed) are added to the same
folders by hand or by `scripts/fuzz` and are left alone by this script, which only writes
the files it names.
"""

import pathlib

STX, ETX, EOT, ACK, NAK, FS, US = b"\x02", b"\x03", b"\x04", b"\x06", b"\x15", b"\x1c", b"\x1f"
CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"


def lrc(data: bytes) -> bytes:
    x = 0
    for b in data:
        x ^= b
    return bytes([x])


def frame(*fields: bytes) -> bytes:
    """STX, the fields joined by FS, ETX and the LRC over everything after STX."""
    body = FS.join(fields) + ETX
    return STX + body + lrc(body)


def reply(flag: bytes, *fields: bytes) -> bytes:
    """A reply frame: packet flag, FS, reply body."""
    return frame(flag, *fields)


def write(target: str, name: str, data: bytes) -> None:
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def nul(*parts: bytes) -> bytes:
    return b"\0".join(parts)


def ini_seeds() -> None:
    # Either "section NUL key NUL value NUL file" or just the file.
    t = "ini"
    write(t, "commsetting.ini",
          b"[COMMUNICATE]\r\nCommType=TCP\r\nIP=127.0.0.1\r\nPORT=10009\r\n"
          b"TIMEOUT=60000\r\nSERIALPORT=COM1\r\nBAUDRATE=9600\r\n")
    write(t, "logsetting.ini",
          b"[LOGSETTING]\r\nLOGSWITCH=1\r\nLOGLEVEL=1\r\nLOGDAYS=30\r\nLOGFILENAME=\r\n"
          b"LOGFILEPATH=\r\n")
    write(t, "blanks_around_equals.ini", b"[COMMUNICATE]\r\nTIMEOUT = 60000\r\n")
    write(t, "comment_and_hash.ini", b"[COMMUNICATE]\r\n;CommType=TCP\r\n#CommType=TCP\r\n")
    write(t, "lower_case_key.ini", b"[COMMUNICATE]\r\ncommtype=TCP\r\n")
    write(t, "duplicate_key", nul(b"COMMUNICATE", b"IP", b"c",
                                  b"[COMMUNICATE]\r\nIP=a\r\nIP=b\r\n"))
    write(t, "second_header", nul(b"COMMUNICATE", b"PORT", b"10009",
                                  b"[COMMUNICATE]\r\nIP=a\r\n[OTHER]\r\nx=1\r\n"
                                  b"[COMMUNICATE]\r\nCommType=TCP\r\n"))
    write(t, "missing_file", nul(b"COMMUNICATE", b"CommType", b"TCP", b""))
    write(t, "new_key_after_blank_lines", nul(b"COMMUNICATE", b"PORT", b"10009",
                                              b"[COMMUNICATE]\r\n\r\n\r\nIP=127.0.0.1\r\n"))
    write(t, "embedded_line_end", nul(b"COMMUNICATE", b"IP", b"a\r\nPORT=1",
                                      b"[COMMUNICATE]\r\nIP=x\r\n"))
    write(t, "integer_reads.ini",
          b"[LOGSETTING]\r\nLOGLEVEL=2x\r\nLOGDAYS=x\r\nLOGSWITCH= -12\r\n"
          b"TIMEOUT=99999999999\r\n")
    write(t, "header_without_bracket.ini",
          b"[COMMUNICATE\r\nCommType=TCP\r\n[LOGSETTING]\r\nLOGSWITCH=0\r\n")
    write(t, "mixed_line_ends.ini", b"[COMMUNICATE]\rCommType=TCP\nIP=1\r\n\r\rPORT=2")
    write(t, "text_before_header.ini", b"CommType=UART\r\n[COMMUNICATE]\r\nCommType=TCP\r\n")
    write(t, "empty_value.ini", b"[LOGSETTING]\r\nLOGDAYS=\r\n=value\r\n")
    write(t, "indented_entry", nul(b"COMMUNICATE", b"PORT", b"1",
                                   b"[COMMUNICATE]\r\n   IP=1\r\n"))
    write(t, "entry_on_header_line", nul(b"COMMUNICATE", b"PORT", b"1",
                                         b"[COMMUNICATE]CommType=TCP\r\n"))
    # A "[" after the header's "]" becomes a header once a new key splits the line.
    write(t, "bracket_after_header.ini", b"[COMMUNICATE][COMMUNICATE\r\nCommType=TCP\r\n")
    write(t, "bracket_after_blank.ini", b"[LOGSETTING]\r\v[COMMUNICATE]009\r\nIP=1\r\n")


def readfromext_seeds() -> None:
    # "name NUL fragment", or just the fragment.
    t = "readfromext"
    write(t, "amount.xml", nul(b"Amount", b"<Amount>100</Amount>"))
    write(t, "escaped_text.xml", nul(b"Memo", b"<Memo>a&amp;b</Memo>"))
    write(t, "nested.xml", nul(b"Amount", b"<Outer><Amount>100</Amount></Outer>"))
    write(t, "unclosed.xml", nul(b"Amount", b"<Amount>100"))
    write(t, "adjacent_same_name.xml", nul(b"Tip", b"<Tip>1</Tip><Tip>2</Tip>"))
    write(t, "blank_between.xml", nul(b"Tip", b"<Tip>1</Tip> <Tip>2</Tip>"))
    write(t, "comment_between.xml", nul(b"Tip", b"<Tip>1</Tip><!--x--><Tip>2</Tip>"))
    write(t, "accented.xml", nul(b"Name", "<Name>café</Name>".encode()))
    write(t, "account.xml", b"<Account>4111111111111111</Account><ExpDate>1225</ExpDate>")
    write(t, "markup_inside.xml",
          nul(b"Data", b"<Data><a x='1'>t</a><!--c--><?pi x?><![CDATA[<raw>]]></Data>"))
    write(t, "closes_wrapper.xml", nul(b"Amount", b"</extData><extData><Amount>1</Amount>"))
    write(t, "prefixed.xml", nul(b"p:Amount", b"<p:Amount>5</p:Amount><Amount>6</Amount>"))
    write(t, "empty_element.xml", nul(b"Amount", b"<Amount/><Amount></Amount>"))


def logmask_seeds() -> None:
    # Lines: "S" or "R" + frame bytes, or a message as it stands.
    t = "logmask"
    card = b"4111111111111111"
    sale = frame(b"T00", b"1.40", b"01", b"100", card + US + b"1225" + US + b"123")
    write(t, "t00_sale", b"S" + sale)
    write(t, "t00_original_pan",
          b"S" + frame(b"T00", b"1.40", b"04", b"100", b"", b"", b"", b"",
                       b"ORIGPAN=5555444433332222" + US + b"ORIGEXPIRYDATE=0127"))
    write(t, "t12_check",
          b"S" + frame(b"T12", b"1.40", b"01", b"100",
                       b"1" + US + b"021000021" + US + b"123456789012" + US + b"1001"))
    write(t, "a28_pin_block", b"S" + frame(b"A28", b"1.40", card, b"1", b"4", b"12"))
    head = (b"000000", b"OK")
    t01 = reply(b"0", b"T01", b"1.40", *head, b"HOST" + US + b"APPROVED", b"01",
                b"100" + US + b"0", card + US + b"1" + US + b"1225" + US + b"" + US + b"" +
                US + b"5555444433332222")
    write(t, "t01_reply", b"R" + t01)
    write(t, "t13_check_reply",
          b"R" + reply(b"0", b"T13", b"1.40", *head, b"", b"01", b"100",
                       b"1" + US + b"021000021" + US + b"123456789012"))
    write(t, "a29_pin_reply", b"R" + reply(b"0", b"A29", b"1.40", *head, b"0123456789ABCDEF"))
    write(t, "a37_text_reply", b"R" + reply(b"0", b"A37", b"1.40", *head, b"secret text"))
    write(t, "a41_auth_reply",
          b"R" + reply(b"0", b"A41", b"1.40", *head, b"1", b"0", b"PINBLOCK0011"))
    a31 = reply(b"0", b"A31", b"1.40", *head, b"2", b"B" + card + b"^DOE/JOHN^2512101",
                card + b"=2512101", b"", card, b"1225", b"extra")
    write(t, "a31_one_frame", b"R" + a31)
    write(t, "a31_twice", b"R" + a31 + b"\nS" + NAK + b"\nR" + a31)
    write(t, "a51_two_frames",
          b"R" + reply(b"1", b"A51", b"1.40", *head, b"2", b"B4111^X^25") + b"\n" +
          b"R" + reply(b"0", card + b"=2512", b"", card, b"1225"))
    write(t, "not_a_frame", b"DEBUG T00[1c]1.40[1c]01[1c]100[1c]" + card)
    write(t, "bracket_text", b"Send Message =[02]T00[1c]1.40[1c]01[1c]100[1c]" + card +
          b"[1f]1225[1f]123[03]")
    write(t, "exchange", b"S" + sale + b"\nR" + ACK + b"\nR" + t01 + b"\nS" + ACK + b"\nR" + EOT)


def batch_seeds() -> None:
    # A reply body: fields separated by FS.
    t = "batch_unpack"
    head = (b"1.40", b"000000", b"OK")
    host = b"HOSTOK" + US + b"Batch closed" + US + b"123456" + US + b"00" + US + b"TR1" + US + \
        b"BN7"

    def body(*fields: bytes) -> bytes:
        return FS.join(fields)

    extras = b"FAILEDCOUNT=2" + US + b"FAILEDTRANSNO=17" + US + b"MM_NAME=Corner Store" + US + \
        b"HOSTNAME=Main"
    write(t, "b01_close", body(b"B01", *head, host, b"3=1=0=0=0=0=0", b"1200=300",
                               b"20261222140709", b"TID1", b"MID1", extras))
    write(t, "b01_empty_host", body(b"B01", *head, b"", b"0=0=0=0=0=0=0", b"", b"", b"", b""))
    write(t, "b01_saf_failed", body(b"B01", *head, host, b"", b"", b"", b"", b"",
                                    b"SAFFAILEDCOUNT=4" + US + b"SAFFAILEDTOTAL=400"))
    write(t, "b03_lines", body(b"B03", *head, host, b"2", b"line one" + US + b"line two",
                               b"20261222140709", b"TID1", b"MID1"))
    write(t, "b05_odd_keys", body(b"B05", *head,
                                  b"bad key=1" + US + b"=x" + US + b"1abc=2" + US +
                                  b"ok=<&>\x01" + US + b"xmlfoo=1" + US + b"novalue"))
    write(t, "b07_purge", body(b"B07", *head, host, b"0", b"", b"", b"", b"", b""))
    write(t, "b09_saf_upload", body(b"B09", *head, b"5", b"500", b"20261222140709", b"4",
                                    b"400", b"1", b"100"))
    write(t, "b11_saf_deleted", body(b"B11", *head, b"3"))
    write(t, "b13_delete", body(b"B13", *head))
    write(t, "twelve_fields", body(b"B01", *head, *[b"x"] * 8))
    write(t, "thirteen_fields", body(b"B01", *head, *[b"x"] * 9))
    write(t, "latin1_text", body(b"B01", *head, b"Caf\xe9" + US + b"\xff", b"", b"", b"",
                                 b"", b"", b"MM_NAME=Caf\xe9"))
    write(t, "even_and_unknown", body(b"B99", *head, b"a", b"b"))


def framereader_seeds() -> None:
    # Header: piece size, silence mask, long-stream flag, two salt bytes; then the stream. A long
    # stream also needs the FNV-1a hash of the whole input to be 0 modulo 256 (see the
    # target): the salt is chosen so that it is.
    t = "framereader"

    def fnv1a(data: bytes) -> int:
        h = 2166136261
        for b in data:
            h = ((h ^ b) * 16777619) & 0xFFFFFFFF
        return h

    def seed(piece: int, silences: int, stream: bytes, long_stream: bool = False) -> bytes:
        if not long_stream:
            return bytes([piece - 1, silences, 0, 0, 0]) + stream
        for salt in range(256 * 256):
            data = bytes([piece - 1, silences, 0xA5, salt >> 8, salt & 0xFF]) + stream
            if fnv1a(data) % 256 == 0:
                return data
        raise ValueError("no salt makes this seed long")

    cancel = bytes.fromhex("024131341C312E34300340")
    t01 = reply(b"0", b"T01", b"1.40", b"000000", b"OK")
    write(t, "cancel_frame", seed(64, 0, cancel))
    write(t, "reply_then_eot", seed(64, 0, t01 + EOT))
    write(t, "byte_by_byte", seed(1, 0, ACK + t01 + EOT))
    write(t, "torn_by_silence", seed(3, 0x01, t01 + t01))
    write(t, "stx_restarts_frame", seed(8, 0, STX + b"ab" + t01))
    write(t, "strays_and_nak", seed(5, 0, b"xyz" + NAK + t01 + b"\r\n" + EOT))
    write(t, "two_packets", seed(16, 0, reply(b"1", b"A51", b"1.40", b"000000", b"OK") +
                                 reply(b"0", b"tail") + EOT))
    write(t, "lost_stx", seed(7, 0, t01[1:] + t01))
    write(t, "oversize_frame", seed(64, 0, STX + b"A" * 100, long_stream=True))
    write(t, "oversize_strays", seed(64, 0, b"x" * 64, long_stream=True))


if __name__ == "__main__":
    ini_seeds()
    readfromext_seeds()
    logmask_seeds()
    batch_seeds()
    framereader_seeds()
