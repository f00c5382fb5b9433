#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping those
# already present. Runs as root or through sudo; never asks questions.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev          # libFuzzer targets
  clang-format                       # the layout check of changed lines
  libgtest-dev libgmock-dev          # tests
  libbenchmark-dev liblua5.4-dev     # benchmarks and their peer
  libfreetype-dev libfontconfig-dev  # glyphs and finding faces
  fonts-ipafont-gothic fonts-ipafont-mincho # Japanese faces of the sample game and the text tests
  libspeechd-dev                     # self-voicing through the speech service
  libogg-dev libvorbis-dev libsdl2-dev  # sound: decoders and the audio device
  sox                                # an independent ADPCM decoder for the sound tests
  libimgui-dev libstb-dev            # the window, its menu and status strips
  fonts-wqy-microhei                 # Japanese and Chinese menu texts
  xvfb xauth xdotool                 # the window test on a virtual X server
  imagemagick                        # its capture of the window (import)
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
