"""Command-line pieces shared by the peers that people run by hand: an
option parser whose errors are one line and status 2, a HOST:PORT option
type, and the one-line exit for an address that cannot be bound.
Standard library only."""

import argparse
import os
import sys


class Parser(argparse.ArgumentParser):
    """argparse with one-line errors: "prog: what was wrong (--help ...)"
    and status 2, no usage block and no traceback."""

    def error(self, message):
        self.exit(2, "%s: %s (%s --help shows the usage)\n" % (self.prog, message, self.prog))


def parser(doc):
    """A parser for a script whose module docstring is its help text."""
    return Parser(prog=os.path.basename(sys.argv[0]), description=doc,
                  formatter_class=argparse.RawDescriptionHelpFormatter)


def address(text, default_host="127.0.0.1"):
    """HOST:PORT (or :PORT) as a (host, port) pair; port 0 to 65535."""
    host, sep, port = text.rpartition(":")
    if not sep or not port.isdigit() or int(port) > 65535:
        raise argparse.ArgumentTypeError("%r is not HOST:PORT" % text)
    return host or default_host, int(port)


def cannot_bind(addr, err):
    """Ends the program: one line naming the address and why, status 2."""
    prog = os.path.basename(sys.argv[0])
    sys.stderr.write("%s: cannot bind %s:%d: %s\n" % (prog, addr[0], addr[1], err.strerror or err))
    sys.exit(2)
