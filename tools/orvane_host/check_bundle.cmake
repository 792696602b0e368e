# Checks the built VST3 bundle through orvane_host, as a host sees it.
#   cmake -DHOST=... -DBUNDLE=... -DNM=... -DSTATE_FIXTURE=... -DWORK=...
#         -DCHECK=bundle|finite|audible|state|exports|command_line -P check_bundle.cmake
# CHECK=bundle   identity, MIDI, tail, programs, buses and layouts, the host
#                parameters, and the two-state parameters' texts;
# CHECK=finite   the demo phrase renders, at its length, with no NaN or inf;
# CHECK=audible  the demo phrase peaks above -60 dBFS;
# CHECK=state    a saved state (every parameter off its default, 43 routes, an
#                identity) restored through the bundle comes back with every
#                parameter, route and the identity as stored, and a second
#                save and load gives the same bytes;
# CHECK=exports  the module exports GetPluginFactory, ModuleEntry and
#                ModuleExit, the Linux VST3 entry points;
# CHECK=command_line  --help; --set by id, name, index and a choice's name or
#                position; a snapshot over a restored state and a held chord;
#                and bad input (an unknown option, a missing file, a --set
#                naming no parameter or value, a number parameter set to a
#                text that is no finite number, a snapshot that is not JSON or
#                names what the plug-in lacks, a note outside 0..127, an
#                unwritable output)
#                ends the run with one line and a non-zero status, writing no
#                WAV file and leaving an older one as it was.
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
      # The plug-in's own program list: one program. The framework's host
      # selects programs only through a program-change parameter, which the
      # wrapper adds for two programs or more.
      "programs: 1"
      "host-selectable programs: 0"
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
  string(FIND "${params}" "\nparam 92 \"Re-Pedal\" automatable=yes label=\"\" steps=2147483647 value=\"On\" default=\"On\" id=repedal\n" repedal)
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
    string(REGEX MATCH "peak: [^ ]+ \\((-?[0-9]+(\\.[0-9]+)?) dBFS\\)" peak "${render}")
    if(NOT peak OR CMAKE_MATCH_1 LESS -60)
      message(FATAL_ERROR "the phrase through the plug-in does not sound (peak below -60 dBFS):\n${render}")
    endif()
  endif()

elseif(CHECK STREQUAL "state")
  # Host parameters 0..896 are the registry's; what follows is the framework's.
  set(registry_params 897)
  file(MAKE_DIRECTORY ${WORK})
  set(saved ${WORK}/state-saved.bin)
  set(resaved ${WORK}/state-resaved.bin)
  run_host(first --state-in ${STATE_FIXTURE} --state-out ${saved} --dump-state --params)
  run_host(second --state-in ${saved} --state-out ${resaved} --dump-state --params)

  # The fixture really carries a full state.
  expect_line("${first}" "state in: root OrvaneState, formatVersion 9, ${registry_params} parameters, 43 routes, patch yes")

  # Everything the fixture stores comes back in the state the plug-in saves
  # after restoring it: every parameter's value, in the shortest text that
  # reads back as the same single-precision value, so equal text is an equal
  # value bit for bit; every route, and no other; the identity.
  string(REGEX MATCHALL "state in (param|route|patch) [^\n]*" stored "${first}")
  list(LENGTH stored stored_count)
  if(NOT stored_count EQUAL 941)
    message(FATAL_ERROR "the fixture's summary has ${stored_count} entries, not 897 + 43 + 1:\n${first}")
  endif()
  set(lost "")
  foreach(entry IN LISTS stored)
    string(REPLACE "state in " "state out " restored "${entry}")
    string(FIND "${first}" "${restored}\n" at)
    if(at EQUAL -1)
      string(APPEND lost "  ${entry}\n")
    endif()
  endforeach()
  if(NOT lost STREQUAL "")
    message(FATAL_ERROR "restored through the bundle and saved again, these came back different or not at all:\n${lost}")
  endif()
  count_matches("${first}" "\nstate out route " routes_out)
  if(NOT routes_out EQUAL 43)
    message(FATAL_ERROR "the saved state holds ${routes_out} routes, the restored one 43")
  endif()

  # The host, through the edit controller, sees the restored values: no
  # registry parameter shows its default, and a second restore shows the same.
  string(REGEX MATCHALL "\nparam [0-9]+ [^\n]*" host_first "${first}")
  string(REGEX MATCHALL "\nparam [0-9]+ [^\n]*" host_second "${second}")
  if(NOT host_first STREQUAL host_second)
    message(FATAL_ERROR "the host parameters differ after the first and the second restore")
  endif()
  set(at_default 0)
  foreach(p IN LISTS host_first)
    if(NOT p MATCHES "^\nparam ([0-9]+) .* value=(\"[^\"]*\") default=(\"[^\"]*\")( id=[a-z0-9_]+)?$")
      message(FATAL_ERROR "unexpected parameter line: ${p}")
    endif()
    if(CMAKE_MATCH_1 LESS registry_params AND "${CMAKE_MATCH_2}" STREQUAL "${CMAKE_MATCH_3}")
      math(EXPR at_default "${at_default} + 1")
    endif()
  endforeach()
  if(NOT at_default EQUAL 0)
    message(FATAL_ERROR "${at_default} host parameters show their default after the restore (for a parameter "
      "newer than the fixture, write it again with orvane_state_fixture)")
  endif()

  # The saved state, restored and saved again, is the same to the byte.
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${saved} ${resaved} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${saved} and ${resaved} differ: a second save and load changed the state")
  endif()

elseif(CHECK STREQUAL "exports")
  file(GLOB modules ${BUNDLE}/Contents/*-linux/*.so)
  list(LENGTH modules module_count)
  if(NOT module_count EQUAL 1)
    message(FATAL_ERROR "expected one module in ${BUNDLE}/Contents/<arch>-linux, found: ${modules}")
  endif()
  execute_process(COMMAND ${NM} -D --defined-only ${modules}
    OUTPUT_VARIABLE symbols ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} -D ${modules} failed (${status}):\n${err}")
  endif()
  foreach(entry GetPluginFactory ModuleEntry ModuleExit)
    if(NOT symbols MATCHES "(^|\n)[0-9a-f]+ T ${entry}\n")
      message(FATAL_ERROR "${modules} does not export the function ${entry}:\n${symbols}")
    endif()
  endforeach()

elseif(CHECK STREQUAL "command_line")
  execute_process(COMMAND ${HOST} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT help MATCHES "\nusage: orvane_host BUNDLE \\[options\\]\n.*--set KEY=VALUE")
    message(FATAL_ERROR "orvane_host --help: status ${status}, text:\n${help}")
  endif()

  # One parameter by its id, its name in another case, its index, a choice by
  # position and by name in any case; the ids stand in the parameter list.
  # A number as shown, with the parameter's unit or in any decimal form (an
  # integer parameter reads "1e1" as 10).
  run_host(sets --set filter_model=3 --set "filter model=comb" --set 78=1-POLE --set filter_model=Svf
    --set poly=16 --set "cutoff=800 Hz" --set cutoff=.5e3 --set "osc1_semi=-7 st" --set poly=1e1 --params)
  foreach(line
      "set \"Filter Model\" from \"3\": SVF (normalised 0.230769)"
      "set \"Filter Model\" from \"comb\": COMB (normalised 0.307692)"
      "set \"Filter Model\" from \"1-POLE\": 1-POLE (normalised 0.0769231)"
      "set \"Filter Model\" from \"Svf\": SVF (normalised 0.230769)"
      "set \"Polyphony\" from \"16\": 16 (normalised 0.483871)"
      "set \"Cutoff\" from \"800 Hz\": 800.0000000 (normalised 0.039039)"
      "set \"Cutoff\" from \".5e3\": 500.0000000 (normalised 0.024024)"
      "set \"Osc 1 Semi\" from \"-7 st\": -7 (normalised 0.208333)"
      "set \"Polyphony\" from \"1e1\": 10 (normalised 0.290323)"
      "param 78 \"Filter Model\" automatable=yes label=\"\" steps=14 value=\"SVF\" default=\"LADDER\" id=filter_model")
    expect_line("${sets}" "${line}")
  endforeach()

  # A snapshot sets the whole patch over a restored state: what it names
  # takes its value, every other parameter its default, every slot it does
  # not route is cleared; then a held chord renders hold + tail seconds.
  file(MAKE_DIRECTORY ${WORK})
  file(WRITE ${WORK}/snapshot.json [=[{"format": 12, "values": {"cutoff": 800, "filter_model": 3, "mod6_depth": -2.5},
    "routes": [{"slot": 5, "source": 22, "destination": 0}], "report": {"params": 3}}]=])
  run_host(snapshot --state-in ${STATE_FIXTURE} --snapshot ${WORK}/snapshot.json --dump-state
    --notes 60,64 --velocity 0.5 --hold 0.5 --tail 0.25 --out ${WORK}/snapshot.wav)
  foreach(line
      "applied snapshot: 3 values, 1 routes"
      "state out param cutoff=800"
      "state out param filter_model=3"
      "state out param mod6_depth=-2.5"
      "state out param poly=8"
      "state out param volume=1"
      "state out route 5: 22 -> 0"
      "length: 0.750 s (36000 samples, 2 channels at 48000 Hz)"
      "non-finite samples: 0")
    expect_line("${snapshot}" "${line}")
  endforeach()
  count_matches("${snapshot}" "\nstate out route " snapshot_routes)
  if(NOT snapshot_routes EQUAL 1 OR snapshot MATCHES "\nstate out patch ")
    message(FATAL_ERROR "the snapshot left other routes or the stored identity:\n${snapshot}")
  endif()

  file(WRITE ${WORK}/not-json.json "{\"values\": {\"cutoff\": 800,}")
  file(WRITE ${WORK}/no-values.json "{\"routes\": []}")
  file(WRITE ${WORK}/unknown-id.json "{\"values\": {\"cutoff\": 800, \"cutof\": 1}}")
  file(WRITE ${WORK}/label.json "{\"values\": {\"filter_model\": \"SVF\"}}")
  file(WRITE ${WORK}/bad-route.json "{\"values\": {}, \"routes\": [{\"slot\": 64, \"source\": 0, \"destination\": 0}]}")
  file(WRITE ${WORK}/twice.json "{\"values\": {}, \"routes\": [{\"slot\": 1, \"source\": 0, \"destination\": 0}, {\"slot\": 1, \"source\": 2, \"destination\": 9}]}")

  # Bad input, one case a row: arguments (split at "|") ~ status ~ how the
  # one line starts ~ what it names further on. Each run would write the WAV
  # file, which holds other bytes beforehand.
  set(wav ${WORK}/bad-input.wav)
  set(older "not a render")
  set(cases
    "${BUNDLE}|--bogus|--phrase|--out|${wav}~2~unknown option --bogus~--help"
    "${WORK}/no-such.vst3|--phrase|--out|${wav}~1~no such bundle: ${WORK}/no-such.vst3~"
    "${BUNDLE}|--midi|${WORK}/no-such.mid|--out|${wav}~1~no such MIDI file: ${WORK}/no-such.mid~"
    "${BUNDLE}|--set|filtr_model=3|--phrase|--out|${wav}~1~no parameter \"filtr_model\"~close: filter_model, \"Filter Model\""
    "${BUNDLE}|--set|filter_model=nope|--phrase|--out|${wav}~1~\"Filter Model\" has no value \"nope\"~LADDER, 1-POLE, DIODE"
    "${BUNDLE}|--set|9999=1|--phrase|--out|${wav}~1~no parameter 9999 (host indexes run 0 to 2977)~"
    "${BUNDLE}|--set|cutoff=abc|--phrase|--out|${wav}~1~\"Cutoff\" has no value \"abc\"~a number from 20.0000000 to 20000.0000000 Hz"
    "${BUNDLE}|--set|cutoff=8OO|--phrase|--out|${wav}~1~\"Cutoff\" has no value \"8OO\"~a number"
    "${BUNDLE}|--set|cutoff=|--phrase|--out|${wav}~1~\"Cutoff\" has no value \"\"~a number"
    "${BUNDLE}|--set|cutoff=0x10|--phrase|--out|${wav}~1~\"Cutoff\" has no value \"0x10\"~a number"
    "${BUNDLE}|--set|cutoff=nan|--phrase|--out|${wav}~1~\"Cutoff\" has no value \"nan\"~a number"
    "${BUNDLE}|--set|cutoff=-inf|--phrase|--out|${wav}~1~\"Cutoff\" has no value \"-inf\"~a number"
    "${BUNDLE}|--set|cutoff=1e999|--phrase|--out|${wav}~1~\"Cutoff\" has no value \"1e999\"~a number"
    "${BUNDLE}|--set|cutoff=2 kHz|--phrase|--out|${wav}~1~\"Cutoff\" has no value \"2 kHz\"~a number"
    "${BUNDLE}|--set|poly=abc|--phrase|--out|${wav}~1~\"Polyphony\" has no value \"abc\"~a number from 1 to 32"
    "${BUNDLE}|--set|filter_model|--phrase|--out|${wav}~2~--set wants KEY=VALUE~"
    "${BUNDLE}|--phrase|--tail|0|--out|${WORK}/no-such-folder/out.wav~1~cannot write ${WORK}/no-such-folder/out.wav~"
    "${BUNDLE}|--snapshot|${WORK}/no-such.json|--phrase|--out|${wav}~1~no such snapshot file: ${WORK}/no-such.json~"
    "${BUNDLE}|--snapshot|${WORK}/not-json.json|--phrase|--out|${wav}~1~snapshot not-json.json: not JSON~"
    "${BUNDLE}|--snapshot|${WORK}/no-values.json|--phrase|--out|${wav}~1~snapshot no-values.json: no \"values\" object~"
    "${BUNDLE}|--snapshot|${WORK}/unknown-id.json|--phrase|--out|${wav}~1~snapshot unknown-id.json: the plug-in has no parameter \"cutof\"~"
    "${BUNDLE}|--snapshot|${WORK}/label.json|--phrase|--out|${wav}~1~snapshot label.json: \"filter_model\" is not a finite number~"
    "${BUNDLE}|--snapshot|${WORK}/bad-route.json|--phrase|--out|${wav}~1~snapshot bad-route.json: route 1 needs~slot 0..63"
    "${BUNDLE}|--snapshot|${WORK}/twice.json|--phrase|--out|${wav}~1~snapshot twice.json: slot 1 is routed twice~"
    "${BUNDLE}|--notes|60,128|--out|${wav}~2~--notes: \"128\" is not a note number 0..127~"
    "${BUNDLE}|--notes|60,-1|--out|${wav}~2~--notes: \"-1\" is not a note number 0..127~"
    "${BUNDLE}|--notes|60,60|--out|${wav}~2~--notes: note 60 is given twice~"
    "${BUNDLE}|--notes|60|--phrase|--out|${wav}~2~--phrase, --midi and --notes exclude each other~"
    "${BUNDLE}|--notes|60|--velocity|1.5|--out|${wav}~2~--velocity must be 0..1~"
    "${BUNDLE}|--notes|60|--hold|x|--out|${wav}~2~--hold must be 0..60~")
  foreach(case IN LISTS cases)
    string(REPLACE "~" ";" fields "${case}")
    list(GET fields 0 args)
    list(GET fields 1 want_status)
    list(GET fields 2 want_start)
    list(GET fields 3 want_also)
    string(REPLACE "|" ";" args "${args}")
    file(WRITE ${wav} "${older}")
    execute_process(COMMAND ${HOST} ${args} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
    string(FIND "${err}" "orvane_host: ${want_start}" at_start)
    string(FIND "${err}" "${want_also}" at_also)
    string(REGEX MATCHALL "\n" newlines "${err}")
    list(LENGTH newlines lines)
    file(READ ${wav} after)
    if(NOT status EQUAL want_status OR NOT at_start EQUAL 0 OR at_also EQUAL -1 OR NOT lines EQUAL 1
       OR NOT after STREQUAL older OR EXISTS ${WORK}/no-such-folder/out.wav)
      message(FATAL_ERROR "orvane_host ${args}: status ${status} (want ${want_status}), WAV file now \"${after}\", "
        "error text (want one line starting \"orvane_host: ${want_start}\", naming \"${want_also}\"):\n${err}")
    endif()
  endforeach()

else()
  message(FATAL_ERROR "CHECK must be bundle, finite, audible, state, exports or command_line")
endif()
