#version 450
// Fragment shader
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
uniform sampler2D tex;
uniform float time;
void main() {
    vec3 c = texture(tex, uv).rgb * 0.5;  /* dim */
    if (c.r > 1.0) discard;
    color = vec4(mix(c, vec3(1.0), sin(time)), 1.0f);
}
