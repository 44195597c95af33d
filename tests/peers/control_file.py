"""The control file through which a test changes a stand-in's rules while it runs.

Shared by the stand-ins only: they share nothing with the program. The file is read again whenever its modification
time changes, so a test that writes it twice within one tick of the clock sets the time itself.
"""

import json
import os


class ControlFile:
    def __init__(self, path, log):
        self.path = path
        self.log = log
        self.stamp = None

    def changed(self):
        """The file's data when it changed since the last call ({} once it is gone), else None.

        A file that cannot be read or parsed (a test may be writing it at this moment) leaves the rules as they were
        and is read again at the next call.
        """
        if not self.path:
            return None
        try:
            stamp = os.stat(self.path).st_mtime_ns
        except FileNotFoundError:
            stamp = None
        if stamp == self.stamp:
            return None
        data = {}
        if stamp is not None:
            try:
                with open(self.path, encoding="utf-8") as file:
                    data = json.load(file)
            except (OSError, ValueError) as error:
                self.log(f"control file unreadable: {error}")
                self.stamp = None
                return None
        self.stamp = stamp
        return data
