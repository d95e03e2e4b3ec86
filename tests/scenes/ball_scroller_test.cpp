// Tests of scenes/ball_scroller: to be written.
