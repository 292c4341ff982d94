# The fog smoke program's settings, read once when a table first draws fog. The program itself runs on the
# CPU (the table's painter runs no fragment shaders): two drifting layers of value noise, each the sum of
# two octaves read from one seeded 256 x 256 tile.
version 1
seed 20917
octaves 0.64 0.36
layers 0.58 0.42
spread 2.4
