# A bucket and its policy
variable "region" {
  type    = string
  default = "eu-west-1"
}

resource "aws_s3_bucket" "logs" {
  bucket = "logs-${var.region}"
  count  = 2
  tags = {
    Team = "ops" // owner
  }
  enabled = true
}
/* output */
output "arn" { value = aws_s3_bucket.logs[0].arn }
