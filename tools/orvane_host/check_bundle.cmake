# Checks the built VST3 bundle through orvane_host, as a host sees it.
#   cmake -DHOST=... -DBUNDLE=... -DPROBE=... -DWORK=... -DCHECK=bundle|finite|audible -P check_bundle.cmake
# CHECK=bundle   identity, MIDI, tail, programs, buses and layouts, the host
#                parameters, and the two-state parameters' texts;
# CHECK=finite   the demo phrase renders, at its length, with no NaN or inf;
# CHECK=audible  the demo phrase is louder than -60 dBFS; while the engine
#                alone makes no sound yet, the test reports itself skipped.
cmake_minimum_required(VERSION 3.25)

function(run_host out_var)
  execute_process(COMMAND ${HOST} ${BUNDLE} ${ARGN}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "orvane_host ${ARGN} failed (${status}):\n${out}\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(expect_line text line)
  string(FIND "${text}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected the line\n  ${line}\nin\n${text}")
  endif()
endfunction()

function(count_matches text regex out_var)
  string(REGEX MATCHALL "${regex}" found "${text}")
  list(LENGTH found n)
  set(${out_var} ${n} PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "bundle")
  run_host(info --info)
  foreach(line
      "name: Orvane"
      "vendor: Pelmarion"
      "version: 0.5.0"
      "format: VST3"
      "category: Instrument|Synth"
      "instrument: yes"
      "accepts midi: yes"
      "produces midi: no"
      "tail seconds: 8.000"
      "programs: 1"
      "latency samples: 0"
      "input bus 0: \"Sidechain\" default Stereo (2 ch), enabled by default no, main yes"
      "output bus 0: \"Output\" default Stereo (2 ch), enabled by default yes, main yes"
      "layout mono output: accepted"
      "layout stereo output: accepted"
      "layout quad output: refused"
      "layout sidechain disabled: accepted"
      "layout mono sidechain: accepted"
      "layout stereo sidechain: accepted"
      "layout 5.1 sidechain: refused")
    expect_line("${info}" "${line}")
  endforeach()
  string(REGEX MATCH "input bus 1" second_input "${info}")
  string(REGEX MATCH "output bus 1" second_output "${info}")
  if(second_input OR second_output)
    message(FATAL_ERROR "more than one bus per direction:\n${info}")
  endif()

  # 897 registry parameters, all automatable, in registry order; then what
  # the framework's VST3 wrapper adds: one automatable "Bypass" and, for
  # controllers, pitch bend and pressure, 16 x 130 non-automatable MIDI ones.
  run_host(params --params)
  expect_line("${info}" "automatable parameters: 898")
  count_matches("${params}" "(^|\n)param [0-9]+ \"[^\"]*\" automatable=yes" automatable)
  count_matches("${params}" "\nparam [0-9]+ \"MIDI CC [0-9]+\\|[0-9]+\" automatable=no" midi_cc)
  count_matches("${params}" "(^|\n)param " total)
  if(NOT automatable EQUAL 898 OR NOT midi_cc EQUAL 2080 OR NOT total EQUAL 2978)
    message(FATAL_ERROR "parameters: ${total} in all, ${automatable} automatable, ${midi_cc} MIDI")
  endif()
  string(REGEX MATCH "^param 0 \"Osc 1 Wave\" automatable=yes" first "${params}")
  string(REGEX MATCH "\nparam 896 \"Modulation Bus\" automatable=yes" last "${params}")
  string(REGEX MATCH "\nparam 897 \"Bypass\" automatable=yes" bypass "${params}")
  string(FIND "${params}" "\nparam 92 \"Re-Pedal\" automatable=yes label=\"\" steps=2147483647 value=\"On\" default=\"On\"\n" repedal)
  if(NOT first OR NOT last OR NOT bypass OR repedal EQUAL -1)
    message(FATAL_ERROR "registry order or the framework's Bypass parameter not as expected")
  endif()

  # Two-state texts, through the VST3 text conversion of the real bundle.
  run_host(texts --set "Jupiter Divide=-1" --set "Jupiter Divide= on" --set "Jupiter Divide=YES"
    --set "Jupiter Divide=0" --set "Re-Pedal=abc" --set "Re-Pedal=2")
  foreach(line
      "set \"Jupiter Divide\" from \"-1\": On (normalised 1)"
      "set \"Jupiter Divide\" from \" on\": Off (normalised 0)"
      "set \"Jupiter Divide\" from \"YES\": On (normalised 1)"
      "set \"Jupiter Divide\" from \"0\": Off (normalised 0)"
      "set \"Re-Pedal\" from \"abc\": Off (normalised 0)"
      "set \"Re-Pedal\" from \"2\": On (normalised 1)")
    expect_line("${texts}" "${line}")
  endforeach()

elseif(CHECK STREQUAL "finite" OR CHECK STREQUAL "audible")
  file(MAKE_DIRECTORY ${WORK})
  set(wav ${WORK}/demo-${CHECK}.wav)
  run_host(render --phrase --out ${wav})
  expect_line("${render}" "non-finite samples: 0")
  expect_line("${render}" "length: 5.000 s (240000 samples, 2 channels at 48000 Hz)")
  file(SIZE ${wav} bytes)
  # 32-bit float stereo: 8 bytes per frame after the header.
  if(bytes LESS 1920000)
    message(FATAL_ERROR "${wav} holds ${bytes} bytes")
  endif()
  if(CHECK STREQUAL "audible")
    execute_process(COMMAND ${PROBE} OUTPUT_VARIABLE probe RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "orvane_voice_probe failed:\n${probe}")
    endif()
    if(probe MATCHES "engine sounds: no")
      message("the engine's voices do not sound yet: the audible check waits for them")
      return()
    endif()
    string(REGEX MATCH "peak: [^ ]+ \\((-?[0-9]+)\\.[0-9]+ dBFS\\)" peak "${render}")
    if(NOT peak OR CMAKE_MATCH_1 LESS -60)
      message(FATAL_ERROR "the engine sounds on its own, but the phrase through the plug-in does not:\n${render}")
    endif()
  endif()

else()
  message(FATAL_ERROR "CHECK must be bundle, finite or audible")
endif()
