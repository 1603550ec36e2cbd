"""The sector pattern the command-line tests point antennas with."""

import os


def write_sector(path, gain="14 dBi"):
    """A sector pattern: 0 dB within 10 degrees of the boresight, rising to
    a flat 25 dB from 90 degrees off it all round the back, in both cuts,
    so that the back's attenuation is 25 dB whatever the elevation."""
    def cut(degree):
        off = min(degree, 360 - degree)
        return 0 if off <= 10 else min(25, 25 * (off - 10) / 80)
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "w") as f:
        f.write("NAME sector\nGAIN " + gain + "\nHORIZONTAL 360\n")
        f.writelines(f"{k} {cut(k):.4f}\n" for k in range(360))
        f.write("VERTICAL 360\n")
        f.writelines(f"{k} {cut(k):.4f}\n" for k in range(360))
