"""A VISA controller session against the tester's Ethernet remote port.

Usage: visa_client.py <port> <transcript file>. Writes each reply on a line
of its own; the calling test compares the transcript."""
import sys

import pyvisa


def main():
    port = int(sys.argv[1])
    manager = pyvisa.ResourceManager("@py")
    inst = manager.open_resource(
        "TCPIP::127.0.0.1::%d::SOCKET" % port,
        read_termination="\n",
        write_termination="\n",
        timeout=5000,
    )
    replies = [inst.query("*IDN?")]
    inst.write("*ESE 32")
    replies.append(inst.query("*ESE?"))
    inst.write("BAD:HEAD 1")
    replies.append(inst.query("SYST:ERR?"))
    replies.append(inst.query("SYST:ERR?"))
    replies.append(inst.query("MEAS:A?;MEAS:B?"))
    values = inst.query_binary_values("DATA?", datatype="B", header_fmt="ieee")
    replies.append(",".join(str(v) for v in values))
    inst.write(":SYST:TERM 1")
    inst.read_termination = "\r\n"
    replies.append(inst.query("MEAS:B?"))
    inst.close()
    with open(sys.argv[2], "w") as out:
        out.write("\n".join(replies) + "\n")


if __name__ == "__main__":
    main()
