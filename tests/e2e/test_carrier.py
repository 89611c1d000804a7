"""The caller hangs up, or the BBS sends SIGTERM: the door ends through the
carrier-loss path (no farewell, DOOR.SYS written back, exit code 0) within two
seconds, as BBS software kills a door a few seconds after the hang-up."""

import signal
import unittest

import harness
import writeback
from caller import Caller
from order_model import CARD_Q, READY_Q

# BBS software sends SIGKILL a few seconds after SIGHUP or SIGTERM.
LIMIT = harness.scaled(2.0)


class CarrierLossTest(harness.DoorTestCase):

    def setUp(self):
        super().setUp()
        self.door_sys = self.scratch.read("DOOR.SYS")

    def assertEndedByCarrierLoss(self, door, since):
        self.assertEqual(door.wait_exit(LIMIT + 3.0), 0, door.describe())
        self.assertLess(door.ended - since, LIMIT,
                        "the door took %.2f s to end after the call was gone" % (door.ended - since))
        self.assertEqual(self.scratch.read("DOOR.SYS").decode("cp437"),
                         writeback.door_sys(self.door_sys).decode("cp437"))
        self.assertFalse(self.scratch.exists("GATEWR.ERR"))

    def test_hang_up_at_a_question(self):
        door = self.door(console=True)
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.wait_for_console("Credit Card ready?")
        door.hang_up()
        self.assertEndedByCarrierLoss(door, door.hang_up_at)
        # The sysop sees why the call ended.
        self.assertTrue(door.console.ever_showed("Carrier lost ..."), door.describe())
        self.assertTrue(door.console.ever_showed(" Loading "), door.describe())

    def test_hang_up_during_the_pause_after_quit(self):
        door = self.door()
        caller = Caller(door)
        caller.ready("Y")
        door.wait_prompt(19, 5, CARD_Q)
        door.send("q")
        door.wait_for_text("Returning to the Main Menu.")
        door.hang_up()
        self.assertEndedByCarrierLoss(door, door.hang_up_at)

    def test_sigterm_at_a_question(self):
        door = self.door()
        door.wait_prompt(19, 5, READY_Q, 10.0)
        door.signal(signal.SIGTERM)
        self.assertEndedByCarrierLoss(door, door.signal_at)
        # No farewell: the door says nothing more to the caller.
        self.assertFalse(door.caller.ever_showed("Thank you for using"))


if __name__ == "__main__":
    unittest.main()
