# The invocations of pmmcurve-cli whose every output is kept in expected/ (sourced by make.sh
# and check.sh, which define `row`).
#
#   row NAME KIND STDIN ARGUMENTS...
#     NAME       the row's folder in expected/: stdout, stderr, status (the exit status) and
#                every file the run wrote, by its path from the run's folder
#     KIND       text: needs no picture module; draws: writes a PNG, SVG or PDF (left out
#                when the tool is built without Qt)
#     STDIN      a file of inputs/ on standard input, or - for none (empty)
#   Each row runs in a fresh empty folder with SOURCE_DATE_EPOCH=1797417000; the files of
#   inputs/ are given as ../inputs/NAME, as a user would type a path, so that messages quoting
#   them stay the same.
#
# Keep the drawn files small: few steps and small pictures (the default size once).

# The initial section, as a freshly started window computes it.
row default_list text -
row default_csv text - --format csv
row default_json text - --format json
# A decimal comma: its numbers read and written with ",", csv fields separated by ";".
row comma_list text - --separator , --H 612,5 --steps 5
row comma_csv text - --separator , --B 450,5 --fcu 14,3 --steps 5 --format csv
row comma_json text - --separator , --fcu 19,1 --steps 3 --format json
# Failing sections: the message on standard error, exit status 1, what came before it kept.
row fail_convert_list text - --fcu abc --steps 5
row fail_convert_steps_json text - --steps q --format json
row fail_zero_divide_list text - --B 0 --steps 5
row fail_invalid_op_json text - --steps 0 --format json
row fail_overflow_json text - --H 1E400 --format json
row fail_range_csv text - --steps -2 --format csv
row fail_after_steps_list text - --B 1 --H 5 --as1 1 --As 1 --fcu 1 --Fy -1 --steps 10
row fail_drawing_json text - --fcu=1 --B=1 --H=2 --as1=0.5 --As=1 --Fy=-1 --steps=4 --format json
# Design loads: ok, exceeds M_u, tension, exceeds N0, a text that does not read (N and M),
# too large; from --load and a table of loads.
row loads_list text - --steps 6 --load 2434.8,1084.936031 --load 2191.32,-1200 --load x,1 \
  --loads ../inputs/loads.csv
row loads_csv text - --steps 6 --load 2434.8,1084.936031 --load 1,x --loads ../inputs/loads.csv \
  --format csv
row loads_json text - --steps 6 --load 2434.8,1084.936031 --loads ../inputs/loads.csv \
  --format json
row loads_ok_comma_csv text - --separator , --steps 4 --load '2434,8;1084,936031' --format csv
row loads_stdin_warnings_csv text loads.csv --loads - --load 1,1 --B 300 --As 9000 --Fy 500 \
  --steps 2 --format csv
row loads_failing_section_list text - --B 0 --load 1,1 --load 2434.8,1084.936031
row loads_failing_section_json text - --steps q --load 2434.8,1084.936031 --format json
# A table of sections with a decimal comma: rows that fail, a load on some of them.
row batch_comma_csv text - --batch ../inputs/table_comma.csv --separator ,
row batch_comma_json text - --batch ../inputs/table_comma.csv --separator , --format json -j2
row batch_comma_list text - --batch ../inputs/table_comma.csv --separator , --format list
# Each warning of a table on its own line of standard error, after its row's output.
row batch_warnings_all text - --batch ../inputs/table_comma.csv --separator , --warnings all
row batch_stdin_quoting_csv text table_quoting.csv --batch - --format csv -j1
row batch_stdin_quoting_json text table_quoting.csv --batch - --format json
# Pictures and calculation sheets.
row picture_png_svg draws - --steps 4 --size 320x240 --png d.png --svg d.svg --load 1000,500
row picture_default_png draws - --png d.png
# The loads' marks on both pictures, as the window's Save Picture As draws them: ok, exceeds
# M_u, beyond N0 (at the edge with its arrow), tension, and a load whose N does not read.
row picture_marks draws - --steps 5 --size 320x240 --png d.png --svg d.svg --marks \
  --load 2434.8,1084.936031 --load 2191.32,1200 --load 8000,5 --load -100,10 --load x,1
row report_section draws - --steps 6 --load 2434.8,1084.936031 --load 2191.32,1200 \
  --title-block-file ../inputs/title.txt --title-block 'member=C1 (grid B/4)' --report C1.pdf
row report_batch_rows draws - --batch ../inputs/table_comma.csv --separator , --reports sheets \
  --title-block project=Depot -j2
row pictures_batch_rows draws table_quoting.csv --batch - --pictures pics --svg --size 160x120
