#!/usr/bin/env bash
# Makes the 24 interface sound cues with sox: short, soft sine and pluck tones with quick fades,
# 48 kHz 16-bit stereo WAV. Run scripts/make-assets.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/sfx
mkdir -p "$out"
tone() {  # name, then sox synth arguments and effects
  local name=$1; shift
  sox -n -r 48000 -b 16 -c 2 "$out/$name.wav" "$@"
}
soft="fade q 0.005 -0 0.04 gain -n -9"
tone BUTTON_ON        synth 0.05 sine 880 $soft
tone BUTTON_OFF       synth 0.045 sine 660 $soft
tone CURSOR_CANCEL    synth 0.12 sine 520:330 $soft
tone UNDO             synth 0.11 sine 700:470 $soft
tone REDO             synth 0.11 sine 470:700 $soft
tone EDIT_PAGE_INSERT synth 0.16 pluck C5 pluck G5 remix 1,2 1,2 fade q 0.005 -0 0.08 gain -n -10
tone MOVIE_PLAY       synth 0.18 sine 523:784 $soft
tone MOVIE_STOP       synth 0.18 sine 784:523 $soft
tone DRAW_TOOL_BTN_ON synth 0.07 triangle 990 $soft
tone FOLDER_OPEN      synth 0.2 pluck E5 fade q 0.005 -0 0.1 gain -n -9
tone PIC_STAMP        synth 0.09 square 300:200 fade q 0.003 -0 0.05 gain -n -16
tone PAINT            synth 0.08 pinknoise lowpass 1800 fade q 0.01 -0 0.05 gain -n -18
tone PAGE_BACKWARD    synth 0.09 pinknoise bandpass 1400 600 fade q 0.01 -0 0.06 gain -n -12
tone PAGE_FORWARD     synth 0.09 pinknoise bandpass 2000 800 fade q 0.01 -0 0.06 gain -n -12
tone PAGE_FIRST       synth 0.14 sine 660:440 $soft
tone PAGE_END         synth 0.14 sine 440:660 $soft
tone EDIT_PAGE_COPY   synth 0.1 triangle 740 $soft
tone EDIT_PAGE_PASTE  synth 0.1 triangle 880:990 $soft
tone EDIT_PAGE_REMOVE synth 0.15 triangle 400:260 $soft
tone SCREEN_SWAP      synth 0.22 pinknoise lowpass 900 fade q 0.06 -0 0.12 gain -n -16
tone POPUP            synth 0.09 sine 600:900 $soft
tone POPUP_SELECT     synth 0.08 sine 1046 $soft
tone SAVE_OK          synth 0.22 pluck G5 fade q 0.005 -0 0.12 gain -n -9
tone DELETE_COMPLETE  synth 0.25 sine 500:250 fade q 0.005 -0 0.15 gain -n -9
